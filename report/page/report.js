// The run report's charts and its table of probes, drawn from the data block of the page.
// Everything runs offline: Chart.js is inlined before this script.
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("report-data").textContent);

  var colours = {
    Passed: "#2e8b3a",
    Sensitivity: "#e08a00",
    Specificity: "#c62828",
    Failed: "#7b1f1f",
    NotTested: "#9aa5b1",
    Skipped: "#cfd6dd"
  };

  function numbers(from) {
    var list = [];
    for (var i = 1; i <= from; i++) list.push(i);
    return list;
  }

  function drawCharts() {
    if (typeof Chart === "undefined") {
      var notes = document.querySelectorAll(".chart");
      for (var n = 0; n < notes.length; n++) {
        notes[n].textContent = "The charts could not be drawn: the page's chart library is missing.";
      }
      return;
    }
    Chart.defaults.animation = false;
    Chart.defaults.font.family = "DejaVu Sans, Arial, sans-serif";

    new Chart(document.getElementById("status-chart"), {
      type: "bar",
      data: {
        labels: data.statuses.map(function (s) { return s.status; }),
        datasets: [{
          label: "Probes",
          data: data.statuses.map(function (s) { return s.count; }),
          backgroundColor: data.statuses.map(function (s) { return colours[s.kind]; })
        }]
      },
      options: {
        indexAxis: "y",
        maintainAspectRatio: false,
        plugins: { legend: { display: false } },
        scales: { x: { beginAtZero: true, ticks: { precision: 0 },
                       title: { display: true, text: "probes" } } }
      }
    });

    var r = data.rejections;
    if (r.positions > 0 && r.withSpan > 0) {
      var axis = numbers(r.positions);
      var both = function (sensitivity, specificity) {
        return [
          { label: "own target (sensitivity rule)", data: sensitivity,
            backgroundColor: colours.Sensitivity },
          { label: "other genes (specificity rule)", data: specificity,
            backgroundColor: colours.Specificity }
        ];
      };
      var options = function (xTitle, yTitle) {
        return {
          maintainAspectRatio: false,
          scales: {
            x: { stacked: true, title: { display: true, text: xTitle } },
            y: { stacked: true, beginAtZero: true, ticks: { precision: 0 },
                 title: { display: true, text: yTitle } }
          }
        };
      };
      new Chart(document.getElementById("cover-chart"), {
        type: "bar",
        data: { labels: axis, datasets: both(r.sensitivityCover, r.specificityCover) },
        options: options("probe position (from the 5' end)", "rejecting alignments over it")
      });
      new Chart(document.getElementById("length-chart"), {
        type: "bar",
        data: { labels: axis, datasets: both(r.sensitivityLengths, r.specificityLengths) },
        options: options("alignment length (positions)", "rejecting alignments")
      });
    }

    // One small chart per rule setting: probes and genes passed at each of its values, with
    // the run's own value marked by an upright line.
    (data.tuning || []).forEach(function (curve, index) {
      var canvas = document.getElementById("tuning-" + index);
      if (!canvas) return;
      var marker = {
        id: "runValue",
        afterDatasetsDraw: function (chart) {
          var x = chart.scales.x.getPixelForValue(curve.value);
          var area = chart.chartArea;
          var context = chart.ctx;
          context.save();
          context.strokeStyle = "#1d2733";
          context.setLineDash([4, 3]);
          context.beginPath();
          context.moveTo(x, area.top);
          context.lineTo(x, area.bottom);
          context.stroke();
          context.restore();
        }
      };
      var series = function (column) {
        return curve.points.map(function (p) { return { x: p[0], y: p[column] }; });
      };
      new Chart(canvas, {
        type: "line",
        data: {
          datasets: [
            { label: "probes passed", data: series(1), borderColor: colours.Passed,
              backgroundColor: colours.Passed, pointRadius: 0, borderWidth: 2, yAxisID: "y" },
            { label: "genes passed", data: series(2), borderColor: "#3b6fb6",
              backgroundColor: "#3b6fb6", pointRadius: 0, borderWidth: 2, yAxisID: "genes" }
          ]
        },
        options: {
          maintainAspectRatio: false,
          interaction: { mode: "nearest", axis: "x", intersect: false },
          plugins: {
            title: { display: true, text: curve.caption + " (now " + curve.value + ")" },
            legend: { labels: { boxWidth: 12 } }
          },
          scales: {
            x: { type: "linear", min: curve.points[0][0],
                 max: curve.points[curve.points.length - 1][0],
                 title: { display: true, text: curve.key } },
            y: { beginAtZero: true, ticks: { precision: 0 },
                 title: { display: true, text: "probes" } },
            genes: { position: "right", beginAtZero: true, ticks: { precision: 0 },
                     grid: { drawOnChartArea: false }, title: { display: true, text: "genes" } }
          }
        },
        plugins: [marker]
      });
    });
  }

  // --- The table of probes: sorted by a header's click, filtered as one types ---------------
  var numeric = { line: true, loop: true, span: true };
  var shownAtMost = 2000;  // rows drawn at once; the filter narrows a large table
  var probes = data.probes;
  var sortKey = "line";
  var sortDescending = false;
  var table = document.getElementById("probe-table");
  var body = table.tBodies[0];
  var filterBox = document.getElementById("probe-filter");
  var outcomeBox = document.getElementById("outcome-filter");
  var countLine = document.getElementById("probe-count");

  function spanOf(p) { return p.qs > 0 ? p.qs + "\u2013" + p.qe : ""; }
  function value(p, key) {
    if (key === "span") return p.qs;
    return p[key];
  }

  function compare(a, b) {
    var x = value(a, sortKey), y = value(b, sortKey), order;
    if (numeric[sortKey]) {
      order = x - y;
    } else {
      order = String(x).localeCompare(String(y), undefined, { numeric: true, sensitivity: "base" });
    }
    if (order === 0) order = a.line - b.line;
    return sortDescending ? -order : order;
  }

  function matches(p, words, outcome) {
    if (outcome && p.outcome !== outcome) return false;
    if (!words) return true;
    var text = (p.line + " " + p.id + " " + p.gene + " " + p.sequence + " " + p.outcome + " " +
                p.status + " " + p.hit + " " + p.by + " " + p.note).toLowerCase();
    for (var i = 0; i < words.length; i++) {
      if (text.indexOf(words[i]) < 0) return false;
    }
    return true;
  }

  function cell(row, text, className) {
    var td = document.createElement("td");
    td.textContent = text;  // text, never markup: the table's names come from outside
    if (className) td.className = className;
    row.appendChild(td);
  }

  function render() {
    var query = filterBox.value.trim().toLowerCase();
    var words = query ? query.split(/\s+/) : null;
    var outcome = outcomeBox.value;
    var shown = probes.filter(function (p) { return matches(p, words, outcome); });
    shown.sort(compare);
    var rows = document.createDocumentFragment();
    var count = Math.min(shown.length, shownAtMost);
    for (var i = 0; i < count; i++) {
      var p = shown[i];
      var row = document.createElement("tr");
      row.className = "o-" + p.outcome.replace(/ /g, "-");
      cell(row, String(p.line), "num");
      cell(row, p.id);
      cell(row, p.gene);
      cell(row, p.sequence, "seq");
      cell(row, p.outcome, "outcome");
      cell(row, p.status);
      cell(row, p.hit);
      cell(row, p.own);
      cell(row, p.loop > 0 ? String(p.loop) : "", "num");
      cell(row, spanOf(p), "num");
      cell(row, p.by);
      cell(row, p.note);
      rows.appendChild(row);
    }
    body.replaceChildren(rows);
    countLine.textContent = shown.length === probes.length
        ? probes.length + " probes"
        : shown.length + " of " + probes.length + " probes";
    if (shown.length > count) {
      countLine.textContent += " (the first " + count + " shown: narrow the filter to see the rest)";
    }
    var headers = table.tHead.rows[0].cells;
    for (var h = 0; h < headers.length; h++) {
      var key = headers[h].getAttribute("data-key");
      if (key === sortKey) {
        headers[h].setAttribute("aria-sort", sortDescending ? "descending" : "ascending");
      } else {
        headers[h].removeAttribute("aria-sort");
      }
    }
  }

  var headers = table.tHead.rows[0].cells;
  for (var h = 0; h < headers.length; h++) {
    headers[h].addEventListener("click", function () {
      var key = this.getAttribute("data-key");
      sortDescending = key === sortKey ? !sortDescending : false;
      sortKey = key;
      render();
    });
  }
  filterBox.addEventListener("input", render);
  outcomeBox.addEventListener("change", render);

  render();
  drawCharts();
})();
