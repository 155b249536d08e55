#pragma once

// Work that runs on a worker thread while the interface thread keeps painting.

#include <functional>

class QObject;

// Runs work on a new thread. Meanwhile a local event loop runs, which handles the user's input too
// (Escape cancels the work, and the window starts no other while it runs); the calls the work
// queues to receiver are delivered in their order,
// also after a request to end the program has ended the loop, until the work has ended. An
// exception of the work is thrown again here; a thread that the system refuses (the user's limit
// on processes) throws TarselError with its reason.
void RunInWorker(QObject *receiver, const std::function<void()> &work);
