// SPDX-License-Identifier: MIT
// Component, the root of every framework object (message flags, optional log, identity string,
// compatibility test, text output), and Log, the text buffer a component may carry.
#pragma once

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace kestrel {

// Accumulated log text of a component.
struct Log {
   std::stringstream data;

   // Forgets the accumulated text.
   void clear() { data.str(std::string()); }
   // Appends `text`.
   void append(std::string text) { data << text; }
   // The accumulated text.
   std::string log() const { return data.str(); }
   // Writes the text to `path`, appending when `append` is set; true when the write succeeded.
   bool toFile(std::string path, bool append) const {
      std::ofstream out(path, append ? std::ios::app : std::ios::trunc);
      out << data.str();
      return static_cast<bool>(out);
   }
};

// The identity string of a class: the identity it builds on followed by its own suffix.
// Built afresh on each call, so no identity is stored in any object.
inline std::string identity(const std::string& base, const char* suffix) {
   std::stringstream ss;
   ss << base << suffix;
   return ss.str();
}

// Root of every framework object. A class with an identity of its own declares
//    static std::string idComponent() { return identity(Base::idComponent(), ":Suffix"); }
//    std::string id() const override { return idComponent(); }
// and, where it accepts its own name, overrides compatible() to test idComponent() and then
// fall back on one named base's compatible().
class Component {
public:
   Log* logdata;      // attached log buffer, not owned; none by default
   int verboseLevel;  // the message level last set
   bool error;        // error messages enabled
   bool warning;      // warning messages enabled
   bool information;  // informational messages enabled
   bool debug;        // debug messages enabled
   bool verbose;      // verbose messages enabled

   Component() : logdata(nullptr) { setMessageLevel(2); }

   // Releases nothing: an attached log belongs to whoever attached it.
   virtual ~Component() {}

   // The framework's name.
   static std::string idComponent() { return "Kestrel"; }

   // The identity of the object's class.
   virtual std::string id() const { return idComponent(); }

   // True for the object's own identity or the framework's name; exact, whole-string tests.
   virtual bool compatible(std::string s) { return s == id() || s == Component::idComponent(); }

   // The object's text, without a line end.
   virtual std::string toString() const { return id(); }

   // Writes toString() and a line end to standard output.
   virtual void print() const { std::cout << toString() << std::endl; }

   // The attached log, if any.
   virtual Log* getLog() { return logdata; }
   // The attached log, if any.
   virtual const Log* getLog() const { return logdata; }

   // The identity string (not the text of toString()).
   virtual std::string log() const { return id(); }

   // Level 0 silences everything; each level up to 5 turns on one more kind of message, in
   // the order error, warning, information, debug, verbose. Level 2 is the default.
   void setMessageLevel(int vl) {
      verboseLevel = vl;
      error = vl >= 1;
      warning = vl >= 2;
      information = vl >= 3;
      debug = vl >= 4;
      verbose = vl >= 5;
   }

   // Turns every message off.
   void setSilent() { setMessageLevel(0); }
   // Turns every message on.
   void setVerbose() { setMessageLevel(5); }
   // Whether verbose messages are on (the message level is 5); the level itself is
   // verboseLevel.
   bool getVerboseLevel() const { return verbose; }

   // Empties the attached log, if any, for a fresh record.
   void initializeLog() {
      if (logdata) logdata->clear();
   }
   // Detaches the log (which stays its owner's).
   void destroyLog() { logdata = nullptr; }

   // Deletes `c` when there is one; whether there was.
   static bool safe_delete(Component* c) {
      if (!c) return false;
      delete c;
      return true;
   }
   // Prints `c`, or "NULL" and a line end when there is none.
   static void safe_print(Component* c) {
      if (c) {
         c->print();
      } else {
         std::cout << "NULL" << std::endl;
      }
   }
   // Whether the identity `component` descends from the identity `base`: identities grow by
   // suffixes (see identity()), so a descendant's starts with its base's.
   static bool compareBase(std::string base, std::string component) {
      return component.compare(0, base.size(), base) == 0;
   }
   // The name of a list of `type`, as the framework prints lists: "vector<type>".
   static std::string typeOfList(std::string type) { return "vector<" + type + ">"; }
};

}  // namespace kestrel
