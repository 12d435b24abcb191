/*
 * Implements Updater by handing each check and install to a worker thread that Impl starts and
 * later joins. A check verifies the program's version and that the target can be replaced, reads
 * the manifest over HTTPS, and stores a newer release in handles under an id from the shared
 * numbering. download_and_install copies that release out under the mutex and sets installing, so
 * one install runs at a time. An install prepares the signature check before downloading, streams
 * each piece into a staged file beside the target and into the check, and renames it over the
 * target only after verification.
 */
#include "host/updater/updater.h"

#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "host/updater/https_get.h"
#include "host/updater/manifest.h"
#include "host/updater/signature_check.h"
#include "host/updater/staged_file.h"

namespace host::updater {
namespace {

// Progress goes to the page at most once per this many bytes, and once at the end.
constexpr std::uint64_t kProgressStep = 256 << 10;

using Installed = Result<void, UpdateFailure>;

Failure<UpdateFailure> failed(Problem problem, std::string text) { return fail(UpdateFailure{problem, std::move(text)}); }

}  // namespace

std::string page_text(const UpdateFailure& failure) {
  // Values outside the listed cases are named refused.
  const char* name = "refused";
  switch (failure.problem) {
    case Problem::network: name = "network"; break;
    case Problem::signature: name = "signature"; break;
    case Problem::disk: name = "disk"; break;
    case Problem::managed: name = "managed"; break;
    case Problem::refused: name = "refused"; break;
  }
  return std::string(name) + ": " + failure.text;
}

struct Updater::Impl {
  Options options;
  platform::ResourceIds& ids;
  // Passed to every https_get, so setting it in the destructor can end a transfer under way before
  // the join waits for it.
  std::atomic<bool> stop{false};

  std::mutex mutex;
  // A check adds a release here and close removes it; an install works on a copy.
  std::map<std::uint64_t, Release> handles;
  // Guarded by mutex; set by download_and_install before its thread starts and cleared by that
  // thread before done runs.
  bool installing = false;

  struct Job {
    std::thread thread;
    // Set by the thread after its work, so start can join finished threads without blocking.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Job> jobs;

  Impl(Options o, platform::ResourceIds& i) : options(std::move(o)), ids(i) {
    StagedFile::remove_stale(options.target);
  }

  ~Impl() {
    stop = true;
    std::list<Job> ending;
    {
      std::lock_guard lock(mutex);
      // Joined outside the lock, since an install thread takes mutex to clear installing and would
      // never end while this held it.
      ending.swap(jobs);
    }
    for (Job& job : ending) job.thread.join();
  }

  // Runs work on a thread of its own; threads that have ended are joined here as new ones come.
  void start(std::function<void()> work) {
    std::lock_guard lock(mutex);
    // Only threads whose done flag is set are joined, so this never waits on a running job.
    jobs.remove_if([](Job& job) {
      if (!job.done->load()) return false;
      job.thread.join();
      return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    jobs.push_back({std::thread([work = std::move(work), done] {
                      work();
                      *done = true;
                    }),
                    done});
  }

  GetLimits limits(std::uint64_t max_bytes, std::optional<std::chrono::milliseconds> total) const {
    GetLimits l;
    l.ca_file = options.ca_file;
    l.connect = options.connect_timeout;
    // None means no limit on the whole transfer; a download is then bounded by connect, stall and
    // size alone.
    l.total = total;
    l.stall = options.stall_limit;
    l.max_bytes = max_bytes;
    return l;
  }

  Result<std::optional<Offer>> check() {
    using Checked = Result<std::optional<Offer>>;
    const auto current = parse_release_version(options.current_version);
    // Failures without a Problem reach the page as they are; only the managed case below gets a
    // prefix through page_text.
    if (!current) return fail("this program's version is not a release version: " + options.current_version);
    // Nothing is offered that could not be installed.
    if (Status replaceable = StagedFile::can_replace(options.target); !replaceable.ok()) {
      return fail(page_text({Problem::managed, replaceable.error()}));
    }
    std::string body;
    const Status read = https_get(
        options.endpoint, limits(options.manifest_limit, options.manifest_time_limit),
        [&body](std::string_view piece, std::optional<std::uint64_t>) {
          body.append(piece);
          return success();
        },
        stop);
    if (!read.ok()) return fail("cannot read the update manifest: " + read.error());
    auto release = parse_manifest(body);
    if (!release.ok()) return fail(release.error());
    // Equal or older releases return none and leave no handle.
    if (release.value().version <= *current) return Checked(std::nullopt);
    Offer offer{ids.next(), release.value().version_text, release.value().notes};
    std::lock_guard lock(mutex);
    handles.emplace(offer.rid, std::move(release.value()));
    return Checked(std::move(offer));
  }

  Installed install(const Release& release, const OnProgress& progress) {
    if (Status replaceable = StagedFile::can_replace(options.target); !replaceable.ok()) {
      return failed(Problem::managed, replaceable.error());
    }
    // Prepared before staging or downloading, so a wrong key or a trusted comment naming another
    // version fails with no payload request.
    auto signature = SignatureCheck::prepare(options.pubkey, release.signature, release.version_text);
    if (!signature.ok()) return failed(Problem::signature, signature.error());
    auto staged = StagedFile::create(options.target);
    if (!staged.ok()) return failed(Problem::disk, staged.error());
    Progress so_far;
    std::uint64_t reported = 0;
    // https_get passes on the callback's failing status, so this flag is what tells a disk failure
    // from a network one.
    bool disk_failed = false;
    const Status downloaded = https_get(
        release.url, limits(options.download_limit, std::nullopt),
        [&](std::string_view piece, std::optional<std::uint64_t> total) {
          Status written = staged.value().write(piece);
          if (!written.ok()) {
            disk_failed = true;
            return written;
          }
          signature.value().update(piece);
          so_far.downloaded += piece.size();
          so_far.total = total;
          if (so_far.downloaded - reported >= kProgressStep) {
            reported = so_far.downloaded;
            progress(so_far);
          }
          return success();
        },
        stop);
    if (!downloaded.ok()) {
      if (disk_failed) return failed(Problem::disk, downloaded.error());
      return failed(Problem::network, "cannot download the update: " + downloaded.error());
    }
    // A nonempty download ends with a report of its full count, never sent twice.
    if (so_far.downloaded != reported) progress(so_far);
    // The staged file is removed on every return below that is not a success.
    if (Status verdict = signature.value().finish(staged.value().path()); !verdict.ok()) {
      return failed(Problem::signature, verdict.error());
    }
    if (Status placed = staged.value().commit(); !placed.ok()) return failed(Problem::disk, placed.error());
    return Installed();
  }
};

Updater::Updater(Options options, platform::ResourceIds& ids)
    : impl_(std::make_unique<Impl>(std::move(options), ids)) {}

Updater::~Updater() = default;

void Updater::check(OnCheck done) {
  // The lambda holds a raw Impl pointer; the destructor joins every thread before Impl is freed.
  impl_->start([impl = impl_.get(), done = std::move(done)] { done(impl->check()); });
}

void Updater::download_and_install(std::uint64_t rid, OnProgress progress, OnInstalled done) {
  Release release;
  {
    std::lock_guard lock(impl_->mutex);
    const auto found = impl_->handles.find(rid);
    // Refusals call done at once on the caller's thread and start no thread.
    if (found == impl_->handles.end()) return done(failed(Problem::refused, "unknown update " + std::to_string(rid)));
    if (impl_->installing) return done(failed(Problem::refused, "an update is being installed already"));
    impl_->installing = true;
    release = found->second;
  }
  impl_->start([impl = impl_.get(), release = std::move(release), progress = std::move(progress),
                done = std::move(done)] {
    Installed installed = impl->install(release, progress);
    {
      std::lock_guard lock(impl->mutex);
      // Cleared before done runs, so the callback may start the next install without being
      // refused.
      impl->installing = false;
    }
    done(std::move(installed));
  });
}

bool Updater::close(std::uint64_t rid) {
  std::lock_guard lock(impl_->mutex);
  // An install under way keeps its own copy of the release.
  return impl_->handles.erase(rid) > 0;
}

}  // namespace host::updater
