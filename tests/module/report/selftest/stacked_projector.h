// A lit custom projector with a custom frame 300 cm wide, stacked rows x columns, not yet in a
// document: the rig checks' and the run's tests build and read its machines.
#pragma once

#include "cinema/cinema.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace selftest_test {

inline cinema::BaseObject* MakeStackedCustomProjector(cinema::Int32 rows, cinema::Int32 columns) {
  cinema::BaseObject* op = cinema::BaseObject::Alloc(cinema::kProjectorId);
  cinema::BaseContainer* data = op->GetDataInstance();
  data->SetInt32(cinema::PROJECTOR_CUSTOM_MODE, 1);
  data->SetBool(cinema::PROJECTOR_STATE_ACTIVE, true);
  data->SetBool(cinema::PROJECTOR_STATE_LAMP_ON, true);
  data->SetInt32(cinema::PROJECTOR_FRAME_CHOICE, 1);
  data->SetFloat(cinema::PROJECTOR_IMAGE_WIDTH, 300);
  data->SetBool(cinema::PROJECTOR_STACKING_ON, true);
  data->SetInt32(cinema::PROJECTOR_STACK_ROWS, rows);
  data->SetInt32(cinema::PROJECTOR_STACK_COLUMNS, columns);
  return op;
}

}  // namespace selftest_test
