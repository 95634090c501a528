#pragma once
#include "app/unitpadre.h"
#include "tests/support/dbfixture.h"

// A start where no database server answers: the waits for a local server the
// start asks for are made short, since none will come.
class NoServerTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        TFrmPadre::serverWaits = {20, 20, 20};
    }
    void TearDown() override {
        TFrmPadre::serverWaits = {};
        SettingsTest::TearDown();
    }
};
