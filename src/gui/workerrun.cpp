#include "gui/workerrun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

void RunInWorker(QObject *receiver, const std::function<void()> &work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A request to end the program also ends the loop above: the work still runs to its end.
    while (!worker->wait(10))
        QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
    if (failure)
        std::rethrow_exception(failure);
}
