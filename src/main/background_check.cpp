#include "main/background_check.h"

#include <QStringLiteral>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "utils/checking/check_path.h"

namespace {

// How often the UI thread shows the check's progress and handles events while it waits.
constexpr std::chrono::milliseconds refresh_interval{30};

// What the worker has done, handed to the UI thread; the cancel request, handed back.
struct SharedProgress {
    std::mutex mutex;
    utils::Progress latest;
    std::atomic<bool> cancel{false};
};

}  // namespace

utils::CheckReport check_in_background(const std::string& shown_path, WorkProgress& progress)
{
    SharedProgress shared;
    utils::WorkControl worker_control;
    worker_control.report = [&shared](const utils::Progress& done) {
        const std::lock_guard lock(shared.mutex);
        shared.latest = done;
    };
    worker_control.cancel_requested = [&shared] { return shared.cancel.load(); };

    std::future<utils::CheckReport> check =
        std::async(std::launch::async, [&] { return utils::check_path(shown_path, worker_control); });
    // The future's end waits for the worker, so it never outlives what it refers to, whatever ends
    // the wait below.
    const utils::WorkControl shown = progress.step(QStringLiteral("正在校验…"));
    while (check.wait_for(refresh_interval) != std::future_status::ready) {
        utils::Progress done;
        {
            const std::lock_guard lock(shared.mutex);
            done = shared.latest;
        }
        try {
            shown.update(done);
        } catch (const utils::Cancelled&) {
            shared.cancel = true;
        }
    }
    return check.get();
}
