// The one package source of a run, shared by the planning and by every file
// step, one user at a time: the lock is held for a whole request, from the
// request to the end of its answer.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "package/source/package_source.hpp"

namespace norvane {

class SharedPackageSource {
 public:
  explicit SharedPackageSource(std::unique_ptr<PackageSource> source) : source_(std::move(source)) {}

  // The source, locked while the returned value lives.
  class Held {
   public:
    PackageSource* operator->() const { return source_; }
    PackageSource& operator*() const { return *source_; }

   private:
    friend class SharedPackageSource;
    Held(std::mutex& lock, PackageSource* source) : guard_(lock), source_(source) {}
    std::unique_lock<std::mutex> guard_;
    PackageSource* source_;
  };
  Held hold() { return Held(lock_, source_.get()); }

 private:
  std::mutex lock_;
  std::unique_ptr<PackageSource> source_;
};
using SharedSource = std::shared_ptr<SharedPackageSource>;

// The shared source of a `--source` text (package_source_from).
SharedSource shared_package_source(std::string_view source);

}  // namespace norvane
