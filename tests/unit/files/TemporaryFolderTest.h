#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// A test with a fresh temporary folder of its own, removed with everything in
// it afterwards, and a way to put a file there byte for byte.
class TemporaryFolderTest : public ::testing::Test
{
protected:
    explicit TemporaryFolderTest (const char* namePrefix)
        : prefix (namePrefix)
    {
    }

    void SetUp() override
    {
        folder = juce::File::createTempFile (prefix);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
    }

    juce::File write (const std::string& name, const std::string& content)
    {
        const auto file = folder.getChildFile (name);
        std::ofstream (file.getFullPathName().toStdString(), std::ios::binary) << content;
        return file;
    }

    const char* const prefix;
    juce::File folder;
};
