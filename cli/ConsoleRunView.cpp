/*
 * SetLabel and SetCounts store their text and call Render, which builds the line from the visible,
 * non-empty labels and the counts, and writes it only when it differs from the last one written.
 * On a terminal the line is redrawn in place, at most once every 100 ms unless forced. Otherwise a
 * plain line is written when the loop or shown phase changes, or after ten seconds. ShowLabel only
 * records visibility, so its effect appears at the next Render. Finish hides every label and
 * forces a last write.
 */
#include "cli/ConsoleRunView.h"

#include <ostream>

namespace pembrask::cli {

namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kPlainInterval = std::chrono::seconds(10);

}  // namespace

ConsoleRunView::ConsoleRunView(std::ostream& err, bool terminal)
    : err_(err), terminal_(terminal) {}

void ConsoleRunView::SetLabel(ViewLabel label, const std::string& text) {
    labels_[static_cast<int>(label)] = text;
    Render(false);
}

void ConsoleRunView::ShowLabel(ViewLabel label, bool visible) {
    visible_[static_cast<int>(label)] = visible;
}

void ConsoleRunView::SetCounts(const std::string& text) {
    counts_ = text;
    Render(false);
}

std::string ConsoleRunView::Line() const {
    std::string line;
    for (ViewLabel label : {ViewLabel::Loop, ViewLabel::Phase, ViewLabel::Detail, ViewLabel::Rate}) {
        const int i = static_cast<int>(label);
        // A hidden or empty label adds nothing. The others are joined by single spaces in this
        // fixed order.
        if (!visible_[i] || labels_[i].empty()) continue;
        if (!line.empty()) line += ' ';
        line += labels_[i];
    }
    // The counts are set off by two spaces: for example, "Loop 2" and "Passed: 3" give "Loop 2
    // Passed: 3".
    if (!counts_.empty()) line += (line.empty() ? "" : "  ") + counts_;
    return line;
}

void ConsoleRunView::Render(bool force) {
    const std::string line = Line();
    // Even a forced render writes nothing for an empty line or an unchanged one, so shown_ stays
    // the last text actually written.
    if (line.empty() || line == shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (terminal_) {
        if (!force && now - lastWrite_ < kTerminalInterval) return;
        // "\x1b[K" erases the rest of the terminal line, so a shorter line leaves no tail of the
        // longer one before it.
        err_ << '\r' << line << "\x1b[K" << std::flush;
    } else {
        // Plain lines for a log: one when the pass or the phase changes, else now and then.
        const std::string major = labels_[static_cast<int>(ViewLabel::Loop)] + "|" +
                                  (visible_[static_cast<int>(ViewLabel::Phase)]
                                       ? labels_[static_cast<int>(ViewLabel::Phase)]
                                       : std::string());
        // Key used: the loop label and, when visible, the phase label, joined by "|". A new key
        // writes at once; otherwise a line is held back for ten seconds since the last write.
        if (!force && major == lastMajor_ && now - lastWrite_ < kPlainInterval) return;
        lastMajor_ = major;
        err_ << line << '\n' << std::flush;
    }
    shown_ = line;
    lastWrite_ = now;
}

void ConsoleRunView::Finish() {
    // With every label hidden, Line() gives the counts alone, so the final line holds only them
    // (nothing if counts are empty).
    for (bool& visible : visible_) visible = false;
    Render(true);
    // The in-place line never ended with a newline. This ends it, but only if something was ever
    // written.
    if (terminal_ && !shown_.empty()) err_ << '\n' << std::flush;
}

}  // namespace pembrask::cli
