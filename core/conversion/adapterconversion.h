#pragma once

#include "core/conversion/conversionrun.h"

namespace clipvane {

// The designed AVI: the old converter's fixed command line through the
// adapter, its console read for the duration and the time. A sound that
// came apart joins the video first (the adapter takes one file). The
// adapter checks the file it writes itself.
class AdapterConversion : public ConversionRun
{
public:
    explicit AdapterConversion(ConversionTools tools) : ConversionRun(tools) {}

    void start(const ConversionInput& input) override;
    void cancel() override;

private:
    void merged();
    void startAdapter();
    void described();
    void converted();
};

} // namespace clipvane
