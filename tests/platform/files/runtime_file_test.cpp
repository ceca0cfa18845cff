// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The reader of run-time files: regular files whole and up to a bound, everything else refused
// at once, without waiting on it and without reading it.
#include "platform/files/runtime_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

using platform::ReadRuntimeFile;
using platform::RuntimeFile;
using Status = RuntimeFile::Status;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace std::string_literals;

// 64 MiB, 67108864 bytes. The 100000-byte row stays far below it, while the sparse "bound+1" file
// passes it by a single byte.
constexpr std::size_t Bound = 64u << 20;

class RuntimeFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/krimpo-runtime-file-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    // The links the tests make are removed as links, so /dev/zero and the other targets stay
    // untouched.
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) {
        const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    // A file of the given size that takes no room on the disk.
    void sparse(const std::string& name, off_t size) {
        const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }

    std::string dir_;
};

TEST_F(RuntimeFileTest, ReadsARegularFileWholeUpToTheBound) {
    // The rows step across the bound: 16 bytes at bound 16 pass and 17 do not, and at bound 0 an
    // empty file still passes. The s suffix keeps the NUL in "BM\0\x01 text"; as a plain literal
    // the string would end after "BM".
    const struct {
        const char* name;
        std::string bytes;
        std::size_t bound;
        Status status;
    } cases[] = {
        {"empty", "", 16, Status::Ok},
        {"short", "BM\0\x01 text"s, 16, Status::Ok},
        {"at the bound", std::string(16, 'x'), 16, Status::Ok},
        {"one over", std::string(17, 'x'), 16, Status::TooLarge},
        {"bound 0, empty", "", 0, Status::Ok},
        {"bound 0, one byte", "x", 0, Status::TooLarge},
        {"larger than a read", std::string(100000, 'y'), Bound, Status::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One name serves all rows, so write() has to truncate: "bound 0, empty" comes after a
        // 17-byte file and would otherwise find those 17 bytes.
        write("f", c.bytes);
        const RuntimeFile got = ReadRuntimeFile(path("f"), c.bound);
        EXPECT_EQ(got.status, c.status);
        // A file over the bound yields no bytes at all, not its first 16.
        EXPECT_EQ(got.bytes, c.status == Status::Ok ? c.bytes : std::string());
        // TooLarge leaves the error at 0 too, since no system call failed.
        EXPECT_EQ(got.error, 0);
    }
}

// Every kind of name that is not a regular file: refused, quickly, with the errno of the
// failing call where there was one.
TEST_F(RuntimeFileTest, RefusesEverythingButARegularFileAtOnce) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/urandom", path("urandom").c_str()), 0);
    ASSERT_EQ(::mkdir(path("dir").c_str(), 0755), 0);
    // The two links name each other, so following either one ends in ELOOP.
    ASSERT_EQ(::symlink("loop-b", path("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", path("loop-b").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);
    // The shift is done in off_t because 8 << 30 does not fit an int. The 2 GiB file is 2^31
    // bytes, one more than a signed 32-bit size can hold.
    sparse("8g", off_t{8} << 30);
    sparse("2g", off_t{2} << 30);
    sparse("bound+1", static_cast<off_t>(Bound) + 1);

    // An errno is expected where the name cannot be followed to a file. Where it leads to
    // something of the wrong kind or size, the error stays 0.
    const struct {
        const char* name;
        Status status;
        int error;
    } cases[] = {
        {"missing", Status::CannotOpen, ENOENT},
        {"dangling", Status::CannotOpen, ENOENT},
        {"fifo", Status::CannotOpen, 0},
        {"zero", Status::CannotOpen, 0},
        {"urandom", Status::CannotOpen, 0},
        {"dir", Status::CannotOpen, 0},
        {"loop-a", Status::CannotOpen, ELOOP},
        {"8g", Status::TooLarge, 0},
        {"2g", Status::TooLarge, 0},
        {"bound+1", Status::TooLarge, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        // Nobody writes to the FIFO here, so a plain blocking open inside the reader would hang
        // the test at this call and never reach the time check.
        const RuntimeFile got = ReadRuntimeFile(path(c.name), Bound);
        const auto took = Clock::now() - start;
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.error, c.error);
        EXPECT_TRUE(got.bytes.empty());
        EXPECT_LT(took, 100ms);
        std::cout << "[ took     ] " << c.name << ": "
                  << std::chrono::duration_cast<std::chrono::microseconds>(took).count() << " us\n";
    }
}

// Any open of the read end, even a non-blocking one, would let the writer's open return. The flag
// staying false therefore shows that the FIFO was refused without being opened.
TEST_F(RuntimeFileTest, AWriterWaitingOnAFifoKeepsWaiting) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    std::atomic<bool> opened{false};
    std::thread writer([&] {
        // Blocks until a reader opens the FIFO.
        const int fd = ::open(path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
        opened = true;
        if (fd >= 0) {
            ::close(fd);
        }
    });
    // Gives the writer time to reach its blocking open, as the check means nothing before that.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ReadRuntimeFile(path("fifo"), Bound).status, Status::CannotOpen);
    // Gives a writer that was let through time to set the flag, so a wrong open is not missed.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(opened) << "the reader opened the FIFO";
    // Let the writer go.
    const int fd = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The read end is closed only after the join, so the writer has a reader until its open has
    // returned.
    writer.join();
    ::close(fd);
}

TEST_F(RuntimeFileTest, AFileTheUserMayNotReadCannotBeOpened) {
    write("secret", "BM");
    write("open", "BM");
    ASSERT_EQ(::chmod(path("secret").c_str(), 0), 0);
    // mkdtemp makes the folder with mode 0700. Opened up to 0755, it lets another user id reach
    // the files, so a refusal of "secret" comes from that file's own mode.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    if (::geteuid() != 0) {
        if (::access(path("secret").c_str(), R_OK) == 0) {
            GTEST_SKIP()
                << "this user reads files of mode 000 (a capability), so none is unreadable";
        }
        const RuntimeFile got = ReadRuntimeFile(path("secret"), Bound);
        EXPECT_EQ(got.status, Status::CannotOpen);
        EXPECT_EQ(got.error, EACCES);
        return;
    }
    // Root reads everything: look through the eyes of a user id no one has.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A failed expectation in the child would not reach the parent's test result, so the child
    // answers by exit code. _exit also skips the exit handlers and buffered output copied from the
    // parent.
    if (child == 0) {
        const uid_t nobody = 54321;
        // The order matters: once setuid has given up root, setgroups and setgid would be refused.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(10);
        }
        const RuntimeFile secret = ReadRuntimeFile(path("secret"), Bound);
        const RuntimeFile open = ReadRuntimeFile(path("open"), Bound);
        if (open.status != Status::Ok || open.bytes != "BM") {
            ::_exit(11); // the folder itself was out of reach: the check below would prove nothing
        }
        ::_exit(secret.status == Status::CannotOpen && secret.error == EACCES ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: cannot change user, 11: folder not readable, 12: the file was read";
}

} // namespace
