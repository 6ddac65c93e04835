#pragma once

// Linear map of one value from an input range onto an output range.
//
//   mResult = (mValue - mInMin) / (mInMax - mInMin) * (mOutMax - mOutMin) + mOutMin
//
// evaluated in exactly this order, 64-bit. Nothing is clamped: a value outside
// the input range lands outside the output range, and a range given downwards
// (mInMax < mInMin) maps downwards. The caller sets all five inputs before
// every Map; nothing is carried from one use to the next.
//
// Thread: audio thread (block design).

struct RangeMap
{
  void Map()
  {
    const double inSpan = mValue - mInMin;
    const double inRange = mInMax - mInMin;
    const double outRange = mOutMax - mOutMin;
    mResult = inSpan / inRange * outRange + mOutMin;
  }

  double mValue = 0.0;   // value to map, input unit
  double mInMin = 0.0;   // input value that maps to mOutMin
  double mInMax = 0.0;   // input value that maps to mOutMax
  double mOutMin = 0.0;  // output unit
  double mOutMax = 0.0;
  double mResult = 0.0;  // written by Map
};
