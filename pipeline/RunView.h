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

    // Status bar panel 0: "Passed: %d Failed: %d".
    virtual void SetCounts(const std::string& /*text*/) {}

    // The run's buttons. While a run is dispatching, "Start" serves as the speed switch
    // (caption "Slower" or "Faster") and "Stop" is enabled; afterwards "Start" is back,
    // enabled, and "Stop" is disabled.
    virtual void SetRunButtons(bool /*running*/) {}
    virtual void SetSpeedCaption(const std::string& /*caption*/) {}
    // "Run" is disabled from the start of a preparation to the end of the run, so that no
    // second preparation rebuilds the table under the jobs alive.
    virtual void SetRunEnabled(bool /*enabled*/) {}

    // Lets the user act between two steps of long work, without waiting.
    virtual void ProcessEvents() {}
    // Sleeps until Wake() is called or the user acts, handling what arrives. Used while the
    // maximum number of jobs is alive, so that the controlling thread does not spin.
    virtual void WaitForEvents() {}
    // Ends a WaitForEvents in progress, or the next one. Safe from any thread.
    virtual void Wake() {}
};

}  // namespace pembrask
