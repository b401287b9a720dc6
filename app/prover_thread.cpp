// The desktop's prover: the search on a thread of its own, which has its
// own engine context (engine/base/context.h), so the game's scene graph and
// physics, which know no threads, are never shared with it.
#include <atomic>
#include <mutex>
#include <thread>

#include "app/proof.h"
#include "engine/base/file_utils.h"

namespace perch {
namespace {

class ThreadProver : public Prover {
public:
    ~ThreadProver() override { finish(); }

    void start(const std::string& levelFileText) override {
        finish();
        stop_ = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            progress_ = ProofProgress{};
            progress_.running = true;
            result_.reset();
        }
        // The thread's context starts empty: it looks for the assets where
        // the game does.
        std::vector<std::string> paths = eng::FileUtils::getInstance()->getSearchPaths();
        thread_ = std::thread([this, text = levelFileText, paths = std::move(paths)] {
            eng::FileUtils::getInstance()->setSearchPaths(paths);
            ProofHooks hooks;
            hooks.stopped = [this] { return stop_.load(std::memory_order_relaxed); };
            hooks.progress = [this](const ProofProgress& p) {
                std::lock_guard<std::mutex> lock(mutex_);
                progress_ = p;
            };
            ProofResult r = prove(text, hooks);
            std::lock_guard<std::mutex> lock(mutex_);
            progress_.running = false;
            if (r.verdict == ProofVerdict::Proven) progress_.fraction = 1.0;
            result_ = std::move(r);
        });
    }

    ProofProgress progress() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return progress_;
    }

    std::optional<ProofResult> result() override {
        std::optional<ProofResult> out;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            out.swap(result_);
        }
        if (out && thread_.joinable()) thread_.join();
        return out;
    }

    void stop() override { stop_ = true; }

private:
    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    ProofProgress progress_;
    std::optional<ProofResult> result_;
};

}  // namespace

std::unique_ptr<Prover> Prover::make() { return std::make_unique<ThreadProver>(); }

}  // namespace perch
