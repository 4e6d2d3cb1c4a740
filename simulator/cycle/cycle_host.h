// The seam between the execution cycle and the program that hosts the simulator, when that
// program has work of its own to do while the machine runs: a browser page, whose one thread
// the machine must give back now and then so that the page can draw and hear the operator.
// Nothing else in the simulator knows what hosts it; a command-line run has no host.
#pragma once

class CycleHost {
   public:
    virtual ~CycleHost() = default;

    // Asked every thousandth instruction, after the plot display's service: true when the host
    // wants its turn now. It must not wait.
    virtual bool turn_due() = 0;
    // The host's turn, given outside the cycle's loop of instructions, which then goes on with
    // the next instruction as if nothing had happened; it may wait (a page draws and hears the
    // operator). True once the operator has asked to end the run ("Kill Elliott"): the run then
    // ends as it does when the operator closes the plot window.
    virtual bool turn() = 0;
};
