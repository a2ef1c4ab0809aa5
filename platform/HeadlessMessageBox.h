#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace orvan {

// Records every message box and answers from a script; without a script a box with a single
// OK button answers 1 and a question answers 0 (Cancel, No), so nothing is done unasked.
class HeadlessMessageBox : public MessageBoxPresenter {
public:
    struct Call {
        unsigned flags;
        std::string title;
        std::string text;
    };
    static constexpr size_t maxRecorded = 256;

    int show(unsigned flags, const char* title, const char* text) override;

    void scriptAnswer(int answer);
    std::vector<Call> calls() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<Call> calls_;
};

} // namespace orvan
