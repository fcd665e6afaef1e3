#include <csignal>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Peers that go away must show up as failed sends, not kill the test program.
  std::signal(SIGPIPE, SIG_IGN);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
