// The search dialog over the card catalogue below a temporary plugin root, with an active
// document; posts of panel actions as the panels post them.
#pragma once

#include <gtest/gtest.h>

#include "catalog/projector_search_command.h"
#include "config_panel_fixture.h"
#include "host_control.h"
#include "ui/search/search_dialog.h"

namespace search_dialog_test {

class SearchDialogTest : public config_panel_test::PanelHostTest {
 protected:
  void TearDown() override {
    if (dialog_.IsOpen()) dialog_.Close();
    config_panel_test::PanelHostTest::TearDown();
  }
  void OpenDialog() {
    ASSERT_TRUE(dialog_.Open(cinema::DLG_TYPE_ASYNC, cinema::kProjectorSearchCommandId, -1, -1, 1240, 860));
  }
  // The message a panel posts for a click (or for a width or resize with value2).
  static cinema::BaseContainer Click(cinema::Int32 gadget, cinema::Int32 action, cinema::Int32 value,
                                     bool doubleClick = false, bool right = false) {
    cinema::BaseContainer msg(cinema::BFM_ACTION);
    msg.SetInt32(cinema::BFM_ACTION_ID, gadget);
    msg.SetInt32(cinema::kSearchActionKey, action);
    msg.SetInt32(cinema::kSearchValueKey, value);
    msg.SetBool(cinema::kSearchDoubleClickKey, doubleClick);
    msg.SetBool(cinema::kSearchRightButtonKey, right);
    return msg;
  }
  bool Post(cinema::Int32 gadget, cinema::Int32 action, cinema::Int32 value, bool doubleClick = false,
            bool right = false) {
    return dialog_.Command(gadget, Click(gadget, action, value, doubleClick, right));
  }
  bool PostValues(cinema::Int32 gadget, cinema::Int32 action, cinema::Int32 value, cinema::Int32 value2) {
    cinema::BaseContainer msg(cinema::BFM_ACTION);
    msg.SetInt32(cinema::BFM_ACTION_ID, gadget);
    msg.SetInt32(cinema::kSearchActionKey, action);
    msg.SetInt32(cinema::kSearchValueKey, value);
    msg.SetInt32(cinema::kSearchValue2Key, value2);
    return dialog_.Command(gadget, msg);
  }
  cinema::ProjectorSearchDialog dialog_;
};

}  // namespace search_dialog_test
