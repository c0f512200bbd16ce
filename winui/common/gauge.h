#pragma once

#include <windows.h>

namespace clipvane::winui {

// A gauge: Windows' progress bar holding a whole number from 0 to 100,
// drawn as a black bar filled from the left with the value and "%" centred
// over it. Values outside are held at the nearest bound; setting the value
// it holds already draws nothing.
HWND AddGauge(HWND parent, int id, int left, int top, int width, int height);
void SetGauge(HWND gauge, int value);
int GaugeValue(HWND gauge);

} // namespace clipvane::winui
