// The sound effects the game asks for, by number. The sound bank's file table
// is checked against kCount, so the two cannot drift apart.
#pragma once

namespace vel::fx {

enum Effect : int {
  kEgg,        // an egg is picked up
  kSharkBite,  // a shark or octopus hits; also after idle-path frames
  kDrop,       // an egg is delivered
  kFloorBump,  // the stunned player reaches the floor
  kCrab,       // a crab bites
  kPock,       // a fish is stunned under red ink
  kBock,       // a fish hits the player
  kNewLevel,   // a level other than the first is set up
  kInk,        // a squid releases its ink
  kVictory,    // the game is won
  kCount
};

}  // namespace vel::fx
