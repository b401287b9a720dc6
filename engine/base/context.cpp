#include "engine/base/context.h"

#include <atomic>

#include "engine/base/file_utils.h"

namespace eng {

class Context {
public:
    ~Context() {
        // The newest first; whatever a destructor makes again goes too.
        while (!order_.empty()) {
            const int id = order_.back();
            order_.pop_back();
            std::shared_ptr<void> dead = std::move(slots_[static_cast<size_t>(id)]);
            dead.reset();
        }
    }
    std::shared_ptr<void>& slot(int id) {
        if (static_cast<size_t>(id) >= slots_.size()) slots_.resize(static_cast<size_t>(id) + 1);
        return slots_[static_cast<size_t>(id)];
    }
    void made(int id) { order_.push_back(id); }

private:
    std::vector<std::shared_ptr<void>> slots_;
    std::vector<int> order_;
};

namespace {

// The thread's own context, and the one a scope lends it (null: its own).
thread_local Context base;
thread_local Context* lent = nullptr;

Context& current() { return lent ? *lent : base; }

}  // namespace

namespace context_detail {

int newSlot() {
    static std::atomic<int> next{0};
    return next++;
}

std::shared_ptr<void>& slot(int id) { return current().slot(id); }

void made(int id) { current().made(id); }

}  // namespace context_detail

ContextScope::ContextScope() : outer_(lent), own_(std::make_unique<Context>()) {
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    lent = own_.get();
    FileUtils::getInstance()->setSearchPaths(std::move(paths));
}

ContextScope::~ContextScope() {
    own_.reset();  // still current while it is destroyed
    lent = outer_;
}

}  // namespace eng
