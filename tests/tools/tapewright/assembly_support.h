// What the Tapewright library's tests share: the complaints of a refused source as
// "line:column: message", and a source assembled that must be accepted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler.h"

inline std::vector<std::string> complaints_of(const std::vector<Diagnostic>& complaints) {
    std::vector<std::string> texts;
    for (const Diagnostic& complaint : complaints) {
        texts.push_back(std::to_string(complaint.at.line) + ":" +
                        std::to_string(complaint.at.column) + ": " + complaint.message);
    }
    return texts;
}

// Assembles `source`; a refusal fails the test, naming the complaints and the source.
inline Program assembled(const std::string& source) {
    const Assembly assembly = program_assemble(source);
    EXPECT_TRUE(assembly.errors.empty())
        << testing::PrintToString(complaints_of(assembly.errors)) << "\nin\n"
        << source;
    return assembly.program;
}
