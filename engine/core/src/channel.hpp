#pragma once
// Channels: how threads talk. A channel has senders and one receiver; it is
// closed when every sender is gone (the receiver drains what is left, then
// sees nothing) or when the receiver is gone (sends fail). A capacity of 0 is
// a rendezvous: a send waits until the receiver has taken the value.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace engine::channel {

inline constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

namespace detail {

template <typename T>
struct State {
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> queue;
  std::size_t capacity = UNBOUNDED;
  std::size_t senders = 0;
  bool receiver_alive = true;
  // Rendezvous: counts values taken, so a sender knows its value was met.
  std::size_t taken = 0;
  std::size_t sent = 0;
};

}  // namespace detail

template <typename T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(const Sender& other) : Sender(other.state_) {}
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  // Sends a value, waiting while a bounded channel is full. False when the
  // receiver is gone (the value is dropped).
  bool send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    const std::size_t room = state_->capacity == 0 ? 1 : state_->capacity;
    state_->writable.wait(lock, [&] { return !state_->receiver_alive || state_->queue.size() < room; });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    const std::size_t ticket = ++state_->sent;
    state_->readable.notify_one();
    if (state_->capacity == 0) {
      state_->writable.wait(lock, [&] { return !state_->receiver_alive || state_->taken >= ticket; });
      return state_->taken >= ticket;
    }
    return true;
  }

  // Sends without waiting: false when full or when the receiver is gone.
  bool try_send(T value) {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive || state_->capacity == 0 || state_->queue.size() >= state_->capacity) return false;
    state_->queue.push_back(std::move(value));
    ++state_->sent;
    state_->readable.notify_one();
    return true;
  }

  bool receiver_alive() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_alive;
  }

  void reset() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) state_->readable.notify_all();
    }
    state_.reset();
  }

 private:
  std::shared_ptr<detail::State<T>> state_;
};

template <typename T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Receiver() { close(); }

  // Waits for a value; nothing once every sender is gone and the queue is empty.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop(lock);
  }

  // A value if one is waiting now.
  std::optional<T> try_recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    return pop(lock);
  }

  // Waits for a value until the deadline.
  template <typename Clock, typename Duration>
  std::optional<T> recv_until(std::chrono::time_point<Clock, Duration> deadline) {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->readable.wait_until(lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop(lock);
  }

  template <typename Rep, typename Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> wait) {
    return recv_until(std::chrono::steady_clock::now() + wait);
  }

  // True once every sender is gone and nothing is left to take.
  bool finished() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0 && state_->queue.empty();
  }

  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->queue.clear();
      state_->writable.notify_all();
    }
    state_.reset();
  }

 private:
  std::optional<T> pop(std::unique_lock<std::mutex>&) {
    // One object returned on every path, so it is never moved on the way out.
    std::optional<T> value;
    if (state_->queue.empty()) return value;
    value.emplace(std::move(state_->queue.front()));
    state_->queue.pop_front();
    ++state_->taken;
    state_->writable.notify_all();
    return value;
  }

  std::shared_ptr<detail::State<T>> state_;
};

// Makes a channel holding at most `capacity` values (UNBOUNDED, or 0 for a
// rendezvous).
template <typename T>
std::pair<Sender<T>, Receiver<T>> make(std::size_t capacity = UNBOUNDED) {
  auto state = std::make_shared<detail::State<T>>();
  state->capacity = capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

// The receiving end of one piece of work done on another thread. Dropped
// unread, it marks the work unwanted and waits for its sender to go; the job
// lets go of the work (and all it holds) before closing the channel, so
// nothing the work held outlives the one that asked for it.
template <typename T>
class Awaited {
 public:
  Awaited() = default;
  Awaited(Receiver<T> receiver, std::shared_ptr<std::atomic<bool>> unwanted)
      : receiver_(std::move(receiver)), unwanted_(std::move(unwanted)) {}
  Awaited(Awaited&&) noexcept = default;
  Awaited& operator=(Awaited&& other) noexcept {
    if (this != &other) {
      reset();
      receiver_ = std::move(other.receiver_);
      unwanted_ = std::move(other.unwanted_);
    }
    return *this;
  }
  ~Awaited() { reset(); }

  Receiver<T>* operator->() { return &receiver_; }
  const Receiver<T>* operator->() const { return &receiver_; }
  // True while it waits for an answer.
  explicit operator bool() const { return unwanted_ != nullptr; }

  // Marks the work unwanted without waiting: a job not yet begun skips it
  // (an end that asks every part first and waits later).
  void give_up() {
    if (unwanted_) unwanted_->store(true);
  }
  // Marks the work unwanted and waits until the job has let go of it.
  void reset() {
    if (!unwanted_) return;
    unwanted_->store(true);
    while (receiver_.recv()) {
    }
    receiver_.close();
    unwanted_.reset();
  }

 private:
  Receiver<T> receiver_;
  std::shared_ptr<std::atomic<bool>> unwanted_;
};

// Wraps `work` as a job for another thread, its answer on the Awaited. The
// job skips work no longer wanted; work that throws answers nothing.
template <typename T>
std::pair<std::function<void()>, Awaited<T>> awaited(std::function<T()> work) {
  auto [sender, receiver] = make<T>();
  auto unwanted = std::make_shared<std::atomic<bool>>(false);
  std::function<void()> job = [work = std::move(work), sender = std::move(sender), unwanted]() mutable {
    try {
      if (!unwanted->load()) sender.send(work());
    } catch (...) {
    }
    work = nullptr;
    sender.reset();
  };
  return {std::move(job), Awaited<T>(std::move(receiver), std::move(unwanted))};
}

}  // namespace engine::channel
