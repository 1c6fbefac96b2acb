// SPDX-License-Identifier: ISC
// Reference counting shared by the kit's views and bitmaps. A new object
// holds one reference for its creator; whoever keeps a pointer calls
// remember(), whoever lets go calls forget(), and the last forget() deletes.
#pragma once

class CBaseObject {
 public:
  CBaseObject() = default;
  virtual ~CBaseObject() = default;
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;

  void remember() { ++references; }
  void forget() {
    if (--references == 0) delete this;
  }

 private:
  int references = 1;
};
