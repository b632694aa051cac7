#pragma once

#include "platform/privilegedrunner.h"

namespace brisolo::linux_backend {

// Runs the line with /bin/sh, through pkexec (one polkit prompt) unless already root.
class PkexecRunner final : public PrivilegedRunner {
public:
    // No shell around the one we start; standard error discarded, standard output
    // inherited. pkexec answers 126 when the prompt is dismissed and 127 without an agent,
    // which both come out as false.
    bool run(const QString& scriptLine) const override;
};

}  // namespace brisolo::linux_backend
