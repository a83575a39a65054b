/*
 * Lets several screens append to one vector, so the order of life-cycle calls between them can be
 * read back as a single sequence.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace kelvora_test {

// A screen that writes its life-cycle calls into a shared log as "<name>.<event>".
class LoggingController : public ui::ViewController {
public:
    // The log must not be null: the hooks dereference it unchecked.
    LoggingController(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name_(std::move(name)), log_(std::move(log)) {}

    void viewDidLoad() override { log_->push_back(name_ + ".didLoad"); }
    // The flag is dropped, so a screen named "a" logs "a.willAppear" for either value.
    void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }

    const std::string& name() const { return name_; }

private:
    std::string name_;
    // Shared ownership keeps the vector alive for a late call.
    std::shared_ptr<std::vector<std::string>> log_;
};

} // namespace kelvora_test
