// Apply: the panel's working values written into the selected projectors (else the bound one), each
// then told MsgProjectorConfigApplied with its model before the change. No undo step: the
// projectors' own reaction to the message updates the scene.
#include "ui/panel/config_apply.h"

#include "cinema/status_bar.h"
#include "projector/projector_params.h"
#include "ui/panel/config_panel.h"

namespace cinema {

Bool ApplyPendingToGenerator(ProjectorConfigDialog& panel, BaseObject* projector) {
  BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  if (!data) return true;
  Int32 type = 0;
  const Bool custom = panel.GetInt32(kPanelType, type) && type == 1;
  panel.RecordEdits(custom);
  const PendingChanges& pending = panel.pending;
  const Bool wasCustom = IsCustomProjector(data);
  data->SetInt32(PROJECTOR_CUSTOM_MODE, CustomModeValue(pending.Int(kPendingTypeKey)));

  Bool brandWritten = true;
  if (custom) {
    for (const CustomFieldRow& row : CustomFieldTable()) {
      switch (row.valueType) {
        case kFieldInt:
          data->SetInt32(row.parameterId, pending.Int(row.gadgetId));
          break;
        case kFieldFloat: {
          const Float value = pending.FloatValue(row.gadgetId);
          data->SetFloat(row.parameterId, IsPercentGadget(row.gadgetId) ? ApplyPercentRule(value) : value);
          break;
        }
        case kFieldBool:
          if (row.parameterId == PROJECTOR_CUSTOM_FRAME_ON) {
            // The frame mode alone carries the choice.
            data->SetInt32(PROJECTOR_FRAME_CHOICE, pending.BoolValue(row.gadgetId) ? 1 : 0);
            data->SetBool(PROJECTOR_CUSTOM_FRAME_ON, false);
          } else {
            data->SetBool(row.parameterId, pending.BoolValue(row.gadgetId));
          }
          break;
        case kFieldText:
          data->SetString(row.parameterId, pending.Text(row.gadgetId));
          break;
        default:
          break;
      }
    }
  } else {
    // Brand and model are written as a pair: a brand without a chosen model would leave the
    // projector with a model of another brand.
    const Int32 brand = pending.Int(kPendingBrandKey);
    const Int32 model = pending.Int(kPendingModelKey);
    if (model != 0) {
      if (brand != 0) data->SetInt32(PROJECTOR_BRAND_FILTER, brand);
      data->SetInt32(PROJECTOR_CATALOGUE_ID, model);
    } else if (brand != 0 && brand != data->GetInt32(PROJECTOR_BRAND_FILTER)) {
      brandWritten = false;
    }
  }

  Int32 bits = 0;
  for (const EyeVisibilityRow& eye : EyeVisibilityTable()) {
    const auto it = pending.bools.find(eye.eyeId);
    if (it != pending.bools.end() && it->second) bits |= eye.bit;
  }
  data->SetInt32(PROJECTOR_VISIBILITY_MASK, bits);
  for (const EyeVisibilityRow& eye : EyeVisibilityTable()) {
    if (eye.boolParameter != 0) data->SetBool(eye.boolParameter, IsEyeVisible(pending, eye.eyeId));
  }
  if (custom && !wasCustom) data->SetBool(PROJECTOR_SHOW_THROW_RANGE, false);
  return brandWritten;
}

void ProjectorConfigDialog::Apply() {
  brandHeldBack = false;
  std::vector<BaseObject*> targets = CollectSelectedProjectors();
  if (targets.empty()) {
    if (BaseObject* bound = BoundProjector()) targets.push_back(bound);
  }
  for (BaseObject* target : targets) {
    const BaseContainer* data = target->GetDataInstance();
    const Int32 previousModel = data ? data->GetInt32(PROJECTOR_CATALOGUE_ID) : 0;
    if (!ApplyPendingToGenerator(*this, target)) brandHeldBack = true;
    BaseContainer message;
    message.SetInt32(PROJECTOR_CATALOGUE_ID, previousModel);
    target->Message(MSG_PROJECTOR_CONFIG_APPLIED, &message);
  }
  if (brandHeldBack) StatusSetText(String(kBrandNotAppliedText));
}

}  // namespace cinema
