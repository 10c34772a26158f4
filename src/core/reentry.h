// Keeps a piece of main-thread work from running inside itself.
#pragma once

namespace orv {

// The idle work goes on inside the modal waits it may open (an alert), and so meets itself
// again: the nested call passes over every piece still on the stack and runs the others.
class NoReentry {
public:
    explicit NoReentry(bool& busy) : busy_(busy), entered_(!busy) { busy_ = true; }
    ~NoReentry() {
        if (entered_) busy_ = false;
    }
    NoReentry(const NoReentry&) = delete;
    NoReentry& operator=(const NoReentry&) = delete;
    bool Entered() const { return entered_; }

private:
    bool& busy_;
    bool entered_;
};

}  // namespace orv
