#include "platform/file_transaction.h"

#include <utility>

namespace platform {
namespace {

struct Replaced {
    const std::string* target;
    std::optional<StagedFile> previous;  // nothing when the target did not exist
};

// Best effort: puts every replaced target back as it was, newest first.
void rollBack(FileSystem& files, std::vector<Replaced>& replaced) noexcept {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        try {
            if (it->previous) {
                files.moveOver(*it->previous, *it->target);
                it->previous.reset();
            } else {
                files.removeFile(*it->target);
            }
        } catch (...) {
            // Nothing more can be done for this target; carry on with the others.
        }
    }
}

}  // namespace

void FileTransaction::copy(std::string source, std::string target) {
    m_steps.push_back(Step{std::move(target), std::move(source), {}});
}

void FileTransaction::write(std::string target, std::string bytes) {
    m_steps.push_back(Step{std::move(target), std::nullopt, std::move(bytes)});
}

void FileTransaction::commit() {
    std::vector<StagedFile> staged;
    staged.reserve(m_steps.size());
    std::vector<Replaced> replaced;
    replaced.reserve(m_steps.size());
    // New versions that were never moved into place.
    const auto discardUnused = [&] {
        for (std::size_t i = replaced.size(); i < staged.size(); ++i) {
            m_files.discard(staged[i]);
        }
    };

    try {
        for (const Step& step : m_steps) {
            staged.push_back(step.source ? m_files.stageCopy(*step.source, step.target)
                                         : m_files.stageBytes(step.target, step.bytes));
        }
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            const std::string& target = m_steps[i].target;
            std::optional<StagedFile> previous = m_files.keepCurrentVersion(target);
            try {
                m_files.moveOver(staged[i], target);
            } catch (...) {
                if (previous) {
                    m_files.discard(*previous);
                }
                throw;
            }
            replaced.push_back(Replaced{&target, std::move(previous)});
        }
    } catch (...) {
        // A kept version that could not be moved back stays on the disk beside its target.
        rollBack(m_files, replaced);
        discardUnused();
        m_steps.clear();
        throw;
    }
    for (const Replaced& done : replaced) {
        if (done.previous) {
            m_files.discard(*done.previous);
        }
    }
    m_steps.clear();
}

}  // namespace platform
