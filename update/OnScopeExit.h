#pragma once

#include <utility>

namespace zenvar {

// Runs a clean-up step on every way out of a scope, a raised error included. The
// steps it is used for (closing the link, pausing, setting a time-out) raise nothing.
template <class Step>
class OnScopeExit {
public:
    explicit OnScopeExit(Step step) : step_(std::move(step)) {}
    OnScopeExit(const OnScopeExit&) = delete;
    OnScopeExit& operator=(const OnScopeExit&) = delete;
    ~OnScopeExit() { step_(); }

private:
    Step step_;
};

}  // namespace zenvar
