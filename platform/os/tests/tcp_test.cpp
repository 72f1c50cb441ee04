/*
 * Connects os::TcpStream to a receiver on the loopback interface that answers, closes at once or
 * stalls, as each test chooses. The order is connect, then set_io_limits, then sending and
 * reading, so that a silent peer ends in a failed call and not in a test that hangs.
 */
#include "platform/os/tcp.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "testing/loopback_receiver.h"

namespace {

using namespace std::chrono_literals;
using Receiver = testing::LoopbackReceiver;

TEST(TcpStreamTest, CarriesARequestAndItsAnswerOnBothFamilies) {
  for (const auto family : {Receiver::Family::V4, Receiver::Family::V6}) {
    Receiver receiver(family);
    auto stream = os::TcpStream::connect(receiver.address(), receiver.port(), 250ms);
    ASSERT_TRUE(stream) << stream.error();
    ASSERT_TRUE(stream->set_io_limits(2000ms));
    ASSERT_TRUE(stream->send_all("GET / HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi"));
    std::array<char, 256> answer{};
    auto got = stream->read_some(answer);
    ASSERT_TRUE(got) << got.error();
    // The string is cut to the *got bytes received, and only its start is compared, because a
    // single read may return just part of the answer.
    EXPECT_TRUE(std::string(answer.data(), *got).starts_with("HTTP/1.1 200"));
    const auto requests = receiver.wait_for(1, 5s);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET / HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi");
  }
}

TEST(TcpStreamTest, RefusedPortAndNonNumericAddressFail) {
  EXPECT_FALSE(os::TcpStream::connect("127.0.0.1", Receiver::refusing_port(), 250ms));
  EXPECT_FALSE(os::TcpStream::connect("localhost", 80, 250ms));
}

// SIGPIPE ends a process by default, so a send that raised it would take down the whole test
// program instead of returning a failure.
TEST(TcpStreamTest, PeerThatClosedFailsTheSendWithoutSigpipe) {
  Receiver receiver(Receiver::Family::V4, Receiver::Manner::CloseAtOnce);
  auto stream = os::TcpStream::connect(receiver.address(), receiver.port(), 250ms);
  ASSERT_TRUE(stream) << stream.error();
  ASSERT_TRUE(stream->set_io_limits(2000ms));
  // The first sends may land in the kernel's buffer before the reset comes.
  const std::string chunk(64 * 1024, 'x');
  bool failed = false;
  // Stops at the first failed send, or after 200 chunks of 64 KiB, 12.5 MiB in all, so it ends
  // even if no send fails.
  for (int i = 0; i < 200 && !failed; ++i)
    failed = !stream->send_all(chunk);
  EXPECT_TRUE(failed);
}

TEST(TcpStreamTest, PeerThatNeverAnswersEndsTheReadAtItsLimit) {
  Receiver receiver(Receiver::Family::V4, Receiver::Manner::Stall);
  auto stream = os::TcpStream::connect(receiver.address(), receiver.port(), 250ms);
  ASSERT_TRUE(stream) << stream.error();
  ASSERT_TRUE(stream->set_io_limits(100ms));
  std::array<char, 16> answer{};
  // No bytes ever come, so only the 100 ms limit can end this read.
  EXPECT_FALSE(stream->read_some(answer));
}

}  // namespace
