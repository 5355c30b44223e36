// The line library's backends: libedit on a terminal, plain line reading otherwise, and scripts.
#include "promptloop/ledline.hpp"

#include <errno.h>
#include <histedit.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>

#include "base/standard_fds.hpp"
#include "utf8.hpp"

namespace promptloop {

Interrupt::Interrupt() : base::Exception("Interrupt") {}

namespace ledline {

Backend::~Backend() = default;

namespace {

volatile sig_atomic_t sigintSeen = 0;
// The write end of the reading backend's wake-up pipe, or -1.
std::atomic<int> wakeFd{-1};
void noteSigintWhileReading(int) {
  const int saved = errno;
  sigintSeen = 1;
  const int fd = wakeFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const char b = 1;
    (void)!write(fd, &b, 1);
  }
  errno = saved;
}

// While a line is read, SIGINT only sets a flag and interrupts the read (no SA_RESTART), so the
// reader raises Interrupt itself; the handler in force before (the console's bridge) is back after.
class ReadScope {
 public:
  explicit ReadScope(int wake = -1) {
    wakeFd.store(wake, std::memory_order_relaxed);
    sigintSeen = 0;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = noteSigintWhileReading;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    installed_ = sigaction(SIGINT, &sa, &old_) == 0;
  }
  ~ReadScope() {
    if (installed_) sigaction(SIGINT, &old_, nullptr);
    wakeFd.store(-1, std::memory_order_relaxed);
  }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  struct sigaction old_;
  bool installed_ = false;
};

class HistoryList {
 public:
  HistoryList(std::optional<std::string> file, bool autoAdd) : file_(std::move(file)), autoAdd_(autoAdd) {
    h_ = history_init();
    if (h_ == nullptr) return;
    history(h_, &ev_, H_SETSIZE, 500);
    history(h_, &ev_, H_SETUNIQUE, 0);
    if (file_) {
      base::StandardFdsReserved reserved;
      history(h_, &ev_, H_LOAD, file_->c_str());
    }
  }
  ~HistoryList() {
    if (h_ != nullptr) history_end(h_);
  }
  HistoryList(const HistoryList&) = delete;
  HistoryList& operator=(const HistoryList&) = delete;
  History* handle() const { return h_; }
  void add(const std::string& line) {
    if (!autoAdd_ || h_ == nullptr || line.empty() || line.find('\0') != std::string::npos) return;
    history(h_, &ev_, H_ENTER, line.c_str());
    // Written at every line, so that a console that is killed keeps what was typed.
    if (file_) {
      base::StandardFdsReserved reserved;
      history(h_, &ev_, H_SAVE, file_->c_str());
    }
  }

 private:
  History* h_ = nullptr;
  HistEvent ev_{};
  std::optional<std::string> file_;
  bool autoAdd_;
};

void writeAll(FILE* out, const std::string& text) {
  if (!text.empty()) fwrite(text.data(), 1, text.size(), out);
  fflush(out);
}

// Pipes and files: lines of any length and any bytes, no editing.
class PlainBackend : public Backend {
 public:
  PlainBackend(FILE* in, FILE* out, const Settings& s)
      : in_(in), out_(out), history_(s.historyFile, s.autoAddHistory) {}
  ~PlainBackend() override { free(buf_); }

  std::optional<std::string> getInputLine(const std::string& prompt) override {
    writeAll(out_, prompt);
    std::optional<std::string> line = readLine();
    if (line) history_.add(*line);
    return line;
  }
  std::optional<char32_t> getInputChar(const std::string& prompt) override {
    writeAll(out_, prompt);
    std::optional<std::string> line = readLine();
    if (!line) return std::nullopt;
    // A character read from a line-oriented stream takes its whole line.
    if (line->empty()) return U'\n';
    return detail::firstCodePoint(*line);
  }
  void outputStr(const std::string& text) override { writeAll(out_, text); }

 private:
  std::optional<std::string> readLine() {
    ReadScope scope;
    for (;;) {
      errno = 0;
      const ssize_t n = getline(&buf_, &cap_, in_);
      if (n >= 0) {
        std::size_t len = static_cast<std::size_t>(n);
        if (len > 0 && buf_[len - 1] == '\n') --len;
        return std::string(buf_, len);
      }
      const int err = errno;
      const bool failed = ferror(in_) != 0;
      clearerr(in_);
      if (err == EINTR) {
        if (sigintSeen) throw Interrupt();
        continue;
      }
      // A read that fails (input from a directory, a device error) is no end of input.
      if (failed) throw base::errnoToIOError("getInputLine", std::nullopt, err != 0 ? err : EIO);
      return std::nullopt;
    }
  }

  FILE* in_;
  FILE* out_;
  char* buf_ = nullptr;
  std::size_t cap_ = 0;
  HistoryList history_;
};

// Terminals: libedit with emacs keys, our Tab completion and the history list.
class EditlineBackend : public Backend {
 public:
  EditlineBackend(FILE* in, FILE* out, const Settings& s)
      : out_(out), complete_(s.complete), history_(s.historyFile, s.autoAddHistory) {
    int piped;
    {
      base::StandardFdsReserved reserved;  // the editor reads the terminal's description
      el_ = el_init("promptloop", in, out, stderr);
      // The locale's conversion of characters, which the editor and decode() use, is loaded on
      // its first use, from a module of the C library's for a charset other than UTF-8.
      mbstate_t state{};
      (void)mbrtowc(nullptr, nullptr, 0, &state);
      piped = el_ == nullptr ? -1 : base::ownPipe(wake_, O_CLOEXEC | O_NONBLOCK);
    }
    if (el_ == nullptr) throw base::ErrorCall("promptloop: the line editor could not be started");
    if (piped != 0) {
      el_end(el_);
      throw base::ErrorCall("promptloop: the line editor could not be started");
    }
    inFd_ = fileno(in);
    el_set(el_, EL_CLIENTDATA, static_cast<void*>(this));
    // Our own reader waits on the input and on the wake-up pipe together, so a Ctrl-C that comes
    // just before the read starts still ends it.
    el_set(el_, EL_GETCFN, &EditlineBackend::readChar);
    el_set(el_, EL_PROMPT, &EditlineBackend::promptOf);
    el_set(el_, EL_EDITOR, "emacs");
    if (history_.handle() != nullptr) el_set(el_, EL_HIST, history, history_.handle());
    // The wide form keeps our static strings; the narrow one copies them and never frees the copies.
    el_wset(el_, EL_ADDFN, L"promptloop-complete", L"complete the word at the cursor", &EditlineBackend::onTab);
    el_set(el_, EL_BIND, "^I", "promptloop-complete", nullptr);
  }
  ~EditlineBackend() override {
    el_end(el_);
    close(wake_[0]);
    close(wake_[1]);
  }
  EditlineBackend(const EditlineBackend&) = delete;
  EditlineBackend& operator=(const EditlineBackend&) = delete;

  std::optional<std::string> getInputLine(const std::string& prompt) override {
    prompt_ = prompt;
    ReadScope scope(wake_[1]);
    for (;;) {
      int count = 0;
      errno = 0;
      const char* p = el_gets(el_, &count);
      if (p != nullptr) {
        std::string line(p, static_cast<std::size_t>(count));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        history_.add(line);
        return line;
      }
      if (count < 0 && sigintSeen) {
        el_reset(el_);
        writeAll(out_, "\n");
        throw Interrupt();
      }
      if (!(count < 0 && errno == EINTR)) return std::nullopt;
    }
  }

  std::optional<char32_t> getInputChar(const std::string& prompt) override {
    writeAll(out_, prompt);
    ReadScope scope(wake_[1]);
    for (;;) {
      wchar_t wc = 0;
      errno = 0;
      const int r = el_wgetc(el_, &wc);
      if (r > 0) {
        std::string echo(MB_CUR_MAX + 1, '\0');
        const int len = wctomb(echo.data(), wc);
        echo.resize(len > 0 ? static_cast<std::size_t>(len) : 0);
        writeAll(out_, echo + "\n");
        return static_cast<char32_t>(wc);
      }
      if (r < 0 && sigintSeen) {
        writeAll(out_, "\n");
        throw Interrupt();
      }
      if (!(r < 0 && errno == EINTR)) return std::nullopt;
    }
  }

  void outputStr(const std::string& text) override { writeAll(out_, text); }

 private:
  static char* promptOf(EditLine* el) {
    void* self = nullptr;
    el_get(el, EL_CLIENTDATA, &self);
    return static_cast<EditlineBackend*>(self)->prompt_.data();
  }

  static int readChar(EditLine* el, wchar_t* wc) {
    void* self = nullptr;
    el_get(el, EL_CLIENTDATA, &self);
    return static_cast<EditlineBackend*>(self)->nextChar(wc);
  }

  int nextChar(wchar_t* wc) {
    for (;;) {
      if (sigintSeen) {
        // Keys read before Ctrl-C belong to the line it abandons.
        ready_.clear();
        pending_ = 0;
        shift_ = mbstate_t{};
        errno = EINTR;
        return -1;
      }
      if (!ready_.empty()) {
        *wc = ready_.front();
        ready_.pop_front();
        return 1;
      }
      pollfd fds[2] = {{inFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (fds[1].revents != 0) {
        char drain[64];
        while (read(wake_[0], drain, sizeof drain) > 0) {
        }
        continue;
      }
      char b = 0;
      const ssize_t n = read(inFd_, &b, 1);
      if (n == 0) {
        if (pending_ == 0) return 0;
        replacePending();
        continue;
      }
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return -1;
      }
      decode(b);
    }
  }

  // Each byte that is no part of a character becomes U+FFFD: the editor aborts on a code point
  // it cannot encode again (glibc decodes the old five- and six-byte forms, up to U+7FFFFFFF),
  // and drops the bytes 80 to 9F if they go through as the control characters of their values.
  void decode(char b) {
    wchar_t c = 0;
    const std::size_t k = mbrtowc(&c, &b, 1, &shift_);
    if (k == static_cast<std::size_t>(-2)) {
      ++pending_;
    } else if (k == static_cast<std::size_t>(-1)) {
      // The bytes held start no character; this one may start the next.
      const std::size_t held = pending_;
      replacePending();
      if (held > 0)
        decode(b);
      else
        ready_.push_back(kReplacement);
    } else if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      ++pending_;
      replacePending();
    } else {
      pending_ = 0;
      ready_.push_back(c);
    }
  }

  void replacePending() {
    ready_.insert(ready_.end(), pending_, kReplacement);
    pending_ = 0;
    shift_ = mbstate_t{};
  }

  static unsigned char onTab(EditLine* el, int) {
    void* self = nullptr;
    el_get(el, EL_CLIENTDATA, &self);
    return static_cast<EditlineBackend*>(self)->tab();
  }

  unsigned char tab() {
    if (!complete_) return CC_ERROR;
    const LineInfo* li = el_line(el_);
    const std::string left(li->buffer, li->cursor);
    const std::string right(li->cursor, li->lastchar);
    const std::string leftReversed = detail::reverseChars(left);
    CompletionResult result;
    try {
      result = complete_(leftReversed, right);
    } catch (...) {
      // Nothing may unwind through libedit's frames; a failing completer completes nothing.
      return CC_ERROR;
    }
    const auto& [kept, completions] = result;
    if (completions.empty()) return CC_ERROR;
    const std::size_t keptChars = std::min(detail::countChars(kept), detail::countChars(leftReversed));
    const std::size_t wordChars = detail::countChars(leftReversed) - keptChars;
    const std::string word =
        detail::reverseChars(leftReversed.substr(0, leftReversed.size() - std::min(kept.size(), leftReversed.size())));
    if (completions.size() == 1) {
      const Completion& c = completions.front();
      replace(wordChars, c.replacement + (c.isFinished ? " " : ""));
      return CC_REFRESH;
    }
    std::string common = completions.front().replacement;
    for (const Completion& c : completions) {
      std::size_t n = 0;
      while (n < common.size() && n < c.replacement.size() && common[n] == c.replacement[n]) ++n;
      common.resize(n);
    }
    while (!common.empty() && (static_cast<unsigned char>(common.back()) & 0xC0) == 0x80) common.pop_back();
    if (!common.empty() && (static_cast<unsigned char>(common.back()) & 0xC0) == 0xC0) common.pop_back();
    if (common.size() > word.size()) {
      replace(wordChars, common);
      return CC_REFRESH;
    }
    std::string listing = "\n";
    for (std::size_t i = 0; i < completions.size(); ++i) {
      if (i > 0) listing += "  ";
      listing += completions[i].display;
    }
    listing += "\n";
    writeAll(out_, listing);
    return CC_REDISPLAY;
  }

  void replace(std::size_t deleteChars, const std::string& text) {
    if (deleteChars > 0) el_deletestr(el_, static_cast<int>(deleteChars));
    if (!text.empty() && text.find('\0') == std::string::npos) el_insertstr(el_, text.c_str());
  }

  EditLine* el_ = nullptr;
  int inFd_ = -1;
  int wake_[2] = {-1, -1};
  static constexpr wchar_t kReplacement = 0xFFFD;
  // The decoder's state, how many bytes it holds of a character not yet complete, and the
  // characters decoded but not yet handed to the editor.
  mbstate_t shift_{};
  std::size_t pending_ = 0;
  std::deque<wchar_t> ready_;
  FILE* out_;
  CompletionAction complete_;
  HistoryList history_;
  std::string prompt_;
};

class ScriptedBackend : public Backend {
 public:
  ScriptedBackend(std::vector<Step> steps, std::shared_ptr<Transcript> t, const Settings& s)
      : steps_(steps.begin(), steps.end()), t_(std::move(t)), autoAdd_(s.autoAddHistory) {
    t_->settings = s;
    ++t_->runsStarted;
  }
  ~ScriptedBackend() override { ++t_->runsEnded; }

  std::optional<std::string> getInputLine(const std::string& prompt) override {
    std::optional<std::string> line = next(prompt);
    if (line && autoAdd_ && !line->empty()) t_->history.push_back(*line);
    return line;
  }
  std::optional<char32_t> getInputChar(const std::string& prompt) override {
    std::optional<std::string> line = next(prompt);
    if (!line) return std::nullopt;
    return line->empty() ? U'\n' : detail::firstCodePoint(*line);
  }
  void outputStr(const std::string& text) override { t_->output += text; }

 private:
  std::optional<std::string> next(const std::string& prompt) {
    t_->prompts.push_back(prompt);
    t_->output += prompt;
    if (steps_.empty()) return std::nullopt;
    Step s = std::move(steps_.front());
    steps_.pop_front();
    switch (s.kind) {
      case Step::CtrlC:
        throw Interrupt();
      case Step::End:
        return std::nullopt;
      case Step::Line:
        break;
    }
    t_->output += s.text;
    t_->output += '\n';
    return std::move(s.text);
  }

  std::deque<Step> steps_;
  std::shared_ptr<Transcript> t_;
  bool autoAdd_;
};

}  // namespace

BackendFactory defaultBehavior(FILE* in, FILE* out) {
  return [in, out](const Settings& s) -> std::unique_ptr<Backend> {
    FILE* i = in != nullptr ? in : stdin;
    FILE* o = out != nullptr ? out : stdout;
    if (isatty(fileno(i))) return std::make_unique<EditlineBackend>(i, o, s);
    return std::make_unique<PlainBackend>(i, o, s);
  };
}

BackendFactory scripted(std::vector<Step> steps, std::shared_ptr<Transcript> transcript) {
  return [steps = std::move(steps), transcript = std::move(transcript)](const Settings& s) -> std::unique_ptr<Backend> {
    return std::make_unique<ScriptedBackend>(steps, transcript, s);
  };
}

}  // namespace ledline
}  // namespace promptloop
