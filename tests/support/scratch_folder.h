// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A test that runs in an empty folder of its own, made the current directory, as the program
// runs in its data folder and opens its files by bare names; the folder that was current
// before is current again afterwards.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class InScratchFolder : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previousDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    void TearDown() override { QDir::setCurrent(previousDir_); }

    QTemporaryDir dir_;
    QString previousDir_;
};
