#pragma once

// What preparation and the run controller show while they work. The window implements it on
// its labels, progress bar, buttons and status bar; the command line on its terminal.
// Every call comes from the thread that prepares and drives the run.

#include <cstdint>
#include <string>

namespace pembrask {

// The four labels of the window's top panel.
enum class ViewLabel {
    Loop = 1,    // "Loop 3"
    Rate = 2,    // "4.20 blast/s"
    Phase = 3,   // "Preparing Data", "Number of Input to Blast"
    Detail = 4,  // "[HASHING]", "[17/120]"
};

class RunView {
public:
    virtual ~RunView() = default;

    virtual void SetLabel(ViewLabel /*label*/, const std::string& /*text*/) {}
    virtual void ShowLabel(ViewLabel /*label*/, bool /*visible*/) {}

    virtual void SetProgressMaximum(int32_t /*maximum*/) {}
    virtual void SetProgressPosition(int32_t /*position*/) {}
    virtual void StepProgress(int32_t /*by*/) {}
    virtual void ShowProgress(bool /*visible*/) {}

    // The "&Options" menu: disabled from the start of a preparation to the end of the run.
    virtual void SetOptionsEnabled(bool /*enabled*/) {}

    // Lets the user act between two steps of long work, without waiting.
    virtual void ProcessEvents() {}
};

}  // namespace pembrask
