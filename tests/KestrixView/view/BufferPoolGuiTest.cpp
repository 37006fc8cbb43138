/*
 * Checks on a real GL context how BufferPool hands out vertex buffers and takes them back. A
 * buffer made or joined during a frame is tied to a FrameFence by pool.commit, and becomes idle,
 * ready for reuse, once the fence is committed and its poll reports completion. The tests call
 * glFinish before polling so that the result does not depend on timing. Idle buffers are limited
 * both per length and in total bytes.
 */
#include "Kestrix/view/BufferPool.h"
#include "Kestrix/view/FrameFence.h"
#include "Kestrix/view/TextCell.h"
#include "KestrixView/view/GlTestContext.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace kestrix {
namespace {

class BufferPoolGuiTest : public test::GlTestContext {};

TEST_F(BufferPoolGuiTest, RunsOnMesaSoftwareRenderer) {
    const auto* renderer = reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER));
    // Must stay fatal: building a std::string from a null pointer below is undefined.
    ASSERT_NE(renderer, nullptr);
    std::printf("GL_RENDERER: %s\n", renderer);
    EXPECT_NE(std::string(renderer).find("llvmpipe"), std::string::npos);
}

TEST_F(BufferPoolGuiTest, RoundsLengthsAndCopiesExactlyTheRecords) {
    BufferPool pool(gl);
    // A length of 0 stands for no buffer at all. Records take 48 bytes, so 3 need 144 and round up
    // to 256, and 6 need 288 and round up to 512.
    struct Case {
        int records;
        qsizetype length;
    };
    for (const Case c : {Case{3, 256}, Case{6, 512}, Case{0, 0}}) {
        std::vector<TextCell> cells(static_cast<std::size_t>(c.records));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i].position[0] = static_cast<float>(i + 1);
        }
        const GpuBufferPtr buffer = pool.makeBuffer(cells);
        if (c.length == 0) {
            EXPECT_EQ(buffer, nullptr);
            continue;
        }
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->length(), c.length);
        // Only the records' own bytes are compared; the rest of the rounded length is unspecified.
        const qsizetype copied = c.records * 48;
        gl->glBindBuffer(GL_ARRAY_BUFFER, buffer->id());
        std::vector<char> back(static_cast<std::size_t>(copied));
        gl->glGetBufferSubData(GL_ARRAY_BUFFER, 0, copied, back.data());
        EXPECT_EQ(std::memcmp(back.data(), cells.data(), static_cast<size_t>(copied)), 0);
    }
}

TEST_F(BufferPoolGuiTest, JoinsBuffersInOrderIntoOneFrameBuffer) {
    BufferPool pool(gl);
    const std::vector<char> first(100, 'a');
    const std::vector<char> second(200, 'b');
    const GpuBufferPtr a = GpuBuffer::withBytes(gl, first.data(), 100);
    const GpuBufferPtr b = GpuBuffer::withBytes(gl, second.data(), 200);
    EXPECT_EQ(pool.joinBuffers({}), nullptr);

    pool.beginFrame();
    // The parts lie end to end without padding: 100 + 200 + 100 = 400 bytes, and only the total is
    // rounded, to 512. The same buffer may appear twice.
    const GpuBufferPtr joined = pool.joinBuffers({a.get(), b.get(), a.get()});
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->length(), 512);
    // a, then b, then a again; filled in place: GCC 12 at -O3 warns falsely inside
    // vector::insert.
    std::vector<char> expected(first.size() * 2 + second.size(), 'a');
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(first.size()), second.size(), 'b');
    std::vector<char> back(expected.size());
    gl->glBindBuffer(GL_ARRAY_BUFFER, joined->id());
    gl->glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(back.size()), back.data());
    EXPECT_EQ(back, expected);

    // It belongs to the frame like any other pool buffer.
    FrameFence fence(gl);
    pool.commit(fence);
    fence.commit();
    gl->glFinish();
    EXPECT_TRUE(fence.poll());
    EXPECT_EQ(pool.idleCount(512), 1);
}

TEST_F(BufferPoolGuiTest, FrameBuffersReturnWhenTheFenceCompletesAndAtMostFourStayIdle) {
    BufferPool pool(gl);
    std::vector<TextCell> cells(3);
    pool.beginFrame();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pool.makeBuffer(cells));
    }
    FrameFence fence(gl);
    pool.commit(fence);
    // Committing to the fence alone frees nothing, as the GPU may still be reading the buffers.
    EXPECT_EQ(pool.idleCount(256), 0);
    fence.commit();
    gl->glFinish();
    EXPECT_TRUE(fence.poll());
    // Five buffers of 144 bytes, each rounded to 256, come back, but only four are kept.
    EXPECT_EQ(pool.idleCount(256), 4);

    // The next frame reuses an idle buffer of the same rounded length.
    pool.beginFrame();
    ASSERT_TRUE(pool.makeBuffer(cells));
    EXPECT_EQ(pool.idleCount(256), 3);
}

// Frames of ever new lengths, as output streaming through the screen asks for, keep at most
// 8 MiB idle in all: the lengths asked for longest ago go first.
TEST_F(BufferPoolGuiTest, IdleBuffersStayWithinTheLimitAndTheOldestLengthsGoFirst) {
    BufferPool pool(gl);
    constexpr qsizetype mib = 1024 * 1024;
    // One whole frame, from allocation to return. A failed ASSERT leaves only this lambda, so the
    // test itself goes on.
    const auto frame = [&](const std::vector<qsizetype>& lengths) {
        pool.beginFrame();
        for (const qsizetype length : lengths) {
            ASSERT_TRUE(pool.makeBuffer(std::vector<char>(static_cast<std::size_t>(length))));
        }
        FrameFence fence(gl);
        pool.commit(fence);
        fence.commit();
        gl->glFinish();
        ASSERT_TRUE(fence.poll());
    };
    frame({4 * mib});
    frame({3 * mib, 2 * mib});
    // Keeping all three would make 4 + 3 + 2 = 9 MiB, over the limit of 8, so the 4 MiB buffer
    // from the earlier frame goes and 5 MiB stay.
    EXPECT_EQ(pool.idleCount(4 * mib), 0);
    EXPECT_EQ(pool.idleCount(3 * mib), 1);
    EXPECT_EQ(pool.idleCount(2 * mib), 1);
    EXPECT_EQ(pool.idleBytes(), 5 * mib);
    // Each pass asks for a length not used before, so no idle buffer fits exactly and the total
    // would keep growing without eviction.
    for (int i = 1; i <= 30; ++i) {
        frame({i * BufferPool::alignment * 1024});
        EXPECT_LE(pool.idleBytes(), BufferPool::maxIdleBytes);
    }
    // The last frame's buffer is there for the next frame.
    EXPECT_EQ(pool.idleCount(30 * BufferPool::alignment * 1024), 1);
}

} // namespace
} // namespace kestrix
