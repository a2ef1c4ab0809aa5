/*
 * Keeps a bounded log of shown boxes and a queue of scripted answers, both under one mutex. show()
 * logs first, then takes the oldest answer or falls back to the button set.
 */
#include "platform/HeadlessMessageBox.h"

namespace orvan {

int HeadlessMessageBox::show(unsigned flags, const char* title, const char* text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // When full, the oldest call is dropped, so the log holds the latest 256.
    if (calls_.size() == maxRecorded)
        calls_.erase(calls_.begin());
    calls_.push_back({flags, title ? title : "", text ? text : ""});
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer ? 1 : 0;
    }
    return messageBoxButtons(flags) == MessageBoxButtons::ok ? 1 : 0;
}

void HeadlessMessageBox::scriptAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(answer);
}

std::vector<HeadlessMessageBox::Call> HeadlessMessageBox::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void HeadlessMessageBox::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    answers_.clear();
}

} // namespace orvan
