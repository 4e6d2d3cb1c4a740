// The seam between the plotter and whatever shows its paper to the operator: the plot window, or
// a browser's canvas. The pen reports to it and asks it what the operator did; nothing else in
// the simulator knows how it shows the paper.
#pragma once

class PlotDisplay {
   public:
    virtual ~PlotDisplay() = default;

    // The run's first pen step: the display appears. False when it cannot (there is no screen
    // to show it on); the run then ends with the no-display report.
    virtual bool open() = 0;
    // A pen-down step marked the pixels of the line from (x1, y1) to (x2, y2): one pen step
    // moves the pen at most one pixel each way, so these are its two ends.
    virtual void line_mark(int x1, int y1, int x2, int y2) = 0;
    // Every thousandth instruction while the display is open: what the operator did is handled
    // and the picture kept current. True once the operator has asked to end the run.
    virtual bool service() = 0;
    // The orderly end of a run: the display shows its last marks and waits until the operator
    // closes it, unless the operator has already.
    virtual void wait_for_close() = 0;
};
