// Console actions and the run of the line library they live in.
#include "promptloop/console.hpp"

#include "rt/io_sigint.hpp"
#include "rt/thread.hpp"

namespace promptloop {

std::optional<std::string> Console::getInputLine(const std::string& prompt) { return backend_->getInputLine(prompt); }
std::optional<char32_t> Console::getInputChar(const std::string& prompt) { return backend_->getInputChar(prompt); }
void Console::outputStr(const std::string& text) { backend_->outputStr(text); }
void Console::outputStrLn(const std::string& text) { backend_->outputStr(text + "\n"); }

namespace detail {

void runLedlineT(const ledline::BackendFactory& factory, const ledline::Settings& settings,
                 const std::function<void(Console&)>& body) {
  std::unique_ptr<ledline::Backend> backend = factory(settings);
  Console console(*backend);
  // Outside reading, Ctrl-C reaches this thread as Interrupt at its next interruption point.
  rt::SigintBridge bridge(rt::myThreadId(), rt::toException(Interrupt()));
  body(console);
}

}  // namespace detail
}  // namespace promptloop
