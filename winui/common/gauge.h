#pragma once

#include <string>
#include <windows.h>

namespace clipvane::winui {

// A gauge: Windows' progress bar holding a whole number from 0 to 100,
// drawn as a black bar filled from the left with the value and "%" centred
// over it. Values outside are held at the nearest bound; setting the value
// it holds already draws nothing.
// A screen reader hears `name` and the value (without a name, the label
// before it in the window's order).
HWND AddGauge(HWND parent, int id, int left, int top, int width, int height,
              const std::string& name = {});
void SetGauge(HWND gauge, int value);
int GaugeValue(HWND gauge);

} // namespace clipvane::winui
