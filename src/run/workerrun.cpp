#include "run/workerrun.h"

#include "core/error.h"
#include "core/platform/threads.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

void RunInWorker(QObject *receiver, const std::function<void()> &work)
{
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    QEventLoop loop;
    std::thread worker;
    try {
        worker = std::thread([&] {
            platform::NameThisThread("tarsel-run");
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex);
                done = true;
            }
            ended.notify_one();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error &e) {
        // No thread to spare (the user's limit on processes): the work cannot run, and says why
        // instead of being waited for.
        throw TarselError(ErrorReason(e.code().value()));
    }
    loop.exec();
    // A request to end the program also ends the loop above: the work still runs to its end.
    for (;;) {
        std::unique_lock lock(mutex);
        if (ended.wait_for(lock, std::chrono::milliseconds(10), [&done] { return done; }))
            break;
        lock.unlock();
        QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
    }
    worker.join();
    QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
    if (failure)
        std::rethrow_exception(failure);
}
