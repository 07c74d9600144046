#include "main/off_thread_work.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <exception>
#include <thread>

void post_to_window_thread(std::function<void()> call)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

void run_off_window_thread(const std::function<void()>& work)
{
    QEventLoop loop;
    bool ended = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued after everything the work posted, so that all of it has run when the loop ends.
        post_to_window_thread([&] {
            ended = true;
            loop.quit();
        });
    });
    // An event loop ended from elsewhere (the application quitting) is entered again: the work still
    // refers to what lives in this frame.
    while (!ended) loop.exec();
    worker.join();
    if (failure) std::rethrow_exception(failure);
}
