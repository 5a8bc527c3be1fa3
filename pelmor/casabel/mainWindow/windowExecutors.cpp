/*
 * Pairs the pool's executor with one made from the address of the UI execution context, which must
 * outlive its use.
 */
#include "pelmor/casabel/mainWindow/windowExecutors.hpp"

#include "casabel/application.hpp"
#include "trellin/async/uiExecutionContext.hpp"

namespace pelmor::casabel {

WindowExecutors windowExecutors(::casabel::Application& application) {
    return {application.threadPool.poolExecutor(),
            trellin::UiExecutionContext::Executor(&application.uiExecutionContext)};
}

}  // namespace pelmor::casabel
