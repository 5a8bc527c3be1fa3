#pragma once

namespace pelmor::image {

// libvips sizes a pipeline's buffers, as the pipeline is built and as it is computed (a
// sequential loader's cache of lines, a sink's strips), and a computation's workers where its
// image names none, for its number of threads, the machine's cores: a batch computes each file
// with its own share of them (VIPS_META_CONCURRENCY), most often one, and every file's loader
// then kept lines for all the cores, twice the fresh memory a file that libvips alone takes.
// While one of these lives, libvips' vips_concurrency_get, reached through the dynamic linker, gives the
// calling thread's share instead; every other thread keeps libvips' own.
class ThreadConcurrency {
public:
    // No share (0) leaves the thread libvips' own count.
    explicit ThreadConcurrency(int threads);
    ~ThreadConcurrency();
    ThreadConcurrency(const ThreadConcurrency&) = delete;
    ThreadConcurrency& operator=(const ThreadConcurrency&) = delete;

private:
    int previous_;
};

// The calling thread's share, 0 where it has none.
int threadConcurrency();

}  // namespace pelmor::image
