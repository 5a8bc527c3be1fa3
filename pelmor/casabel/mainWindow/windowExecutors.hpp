#pragma once

#include <boost/asio/any_io_executor.hpp>

namespace casabel {
class Application;
}

namespace pelmor::casabel {

// Where the main window's work runs: scans, previews and batch runs on the worker pool, and their
// results back on the UI thread.
struct WindowExecutors {
    boost::asio::any_io_executor work;
    boost::asio::any_io_executor ui;
};

// The application's worker pool and its UI execution context.
WindowExecutors windowExecutors(::casabel::Application& application);

}  // namespace pelmor::casabel
