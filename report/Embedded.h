#pragma once

// Files built into the program, so that a report never depends on finding them at run time:
// Chart.js from Debian's libjs-chart.js, and the report page's own script and styles. Each
// is generated into a C++ source at build time (EmbedFile.cmake).

#include <string_view>

namespace pembrask::report {

std::string_view ChartLibrary();  // Chart.js, minified, as Debian ships it
std::string_view PageScript();    // page/report.js
std::string_view PageStyle();     // page/report.css

}  // namespace pembrask::report
