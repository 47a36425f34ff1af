// The projector's orientation and aim on the host's objects: aim frames as host matrices, the
// `AimReference` in parameters 60022 to 60024, turning the object past its protection tag, moving it
// by a world offset with its remembered points, the target distance 60014 and keeping the image in
// place when the lens changes. The arithmetic is vellum_core's aim geometry. Runs on the caller's
// thread (execution, build, message and handle calls); nothing here locks. Lengths in cm.
#pragma once

#include "cinema/cinema.h"
#include "common/matrix4x4.h"
#include "optics/aim_geometry.h"
#include "projector/model_record.h"

namespace cinema {

// Conversions between the host's matrix (offset, three axes) and `Matrix4x4` (axes in columns 0 to
// 2, translation in column 3).
vellum_core::Vec3 ToVec3(const Vector& v);
Vector ToVector(const vellum_core::Vec3& v);
vellum_core::Matrix4x4 ToMatrix4x4(const Matrix& m);
Matrix ToHostMatrix(const vellum_core::Matrix4x4& m);
// The matrix with its offset set to zero.
Matrix RotationPart(const Matrix& m);

// MatrixFromDirection(direction, up, 0) as a host matrix, offset zero.
Matrix LookAtMatrix(const Vector& direction, const Vector& up);
// The frame of a projector throwing along `direction` (its -Z axis), rolled; offset zero.
Matrix AimMatrixWithRoll(const Vector& direction, const Vector& up, Float roll);
// AimMatrixWithRoll with up (0, 1, 0) (the vertical fallback of AimFrameFromDirection) and no roll.
Matrix AimMatrixFromDirection(const Vector& direction);
// The up vector to aim with; updates the reference in place (vellum_core::ComputeAimSideAxis).
Vector ComputeAimSideAxis(const Vector& direction, vellum_core::AimReference& reference);

// The reference in 60022 to 60024; not valid without a container, with an axis not longer than 0.5
// or with a non-finite axis or angle.
vellum_core::AimReference ReadAimReference(const BaseContainer* data);
// Writes 60022 to 60024, only for a valid reference and an existing container.
void WriteAimReference(BaseContainer* data, const vellum_core::AimReference& reference);
// Banking 2013 in radians; 0 when absent or not finite.
Float ReadBanking(const BaseContainer* data);

// The body origin (world): `anchorPoint` while anchored, else the global matrix applied to the
// negated `pivotOffset`. The object's position for a non-projector; the origin for null.
Vector ProjectorBodyOrigin(const BaseObject* object);

// Sets the object's local rotation from heading, pitch, bank (order 6) while its first protection
// tag (5629) is relaxed: a tag whose 1002 is not 0 is set to 0 for the turn and restored; one whose
// 1002 is 0 is not written. Caches the new rotation in the aim state. Non-finite angles are not
// taken. Nothing for a null object.
void SetMatrixUnprotected(BaseObject* object, const Vector& hpb);

// Moves the object by a world offset; the anchor, the target and the world lens point follow, the
// new position becomes the last placed origin with the self-move flag, and the pivot state is
// stored. Nothing for a missing object, an offset shorter than 1e-6 or a non-finite one.
void MoveByWorldOffset(BaseObject* object, const Vector& offset);

// Writes the distance from the body origin to the target into 60014 when it is above 0.001.
// Nothing with `skip`, without an object, node data or target.
void StoreTargetDistance(BaseObject* object, Bool skip);

// After a lens change: slides the projector along its old lens axis so that the image stays, and
// records the new lens point and axis. Only for a valid model, 1010 = 1, catalogue mode, not
// anchored (or anchored with the axis-centre handle 6), with a valid world lens point and last lens
// reference. An aiming projector's rotation is left to its next build.
void KeepImageOnLensChange(BaseObject* object, const ModelRecord* model);

// The lens point and axis of a model in model coordinates (the point where the lens sits, the axis
// it throws along); what KeepImageOnLensChange and the scene build record as the lens reference.
void ModelLensReference(const ModelRecord& model, Vector& point, Vector& axis);

}  // namespace cinema
