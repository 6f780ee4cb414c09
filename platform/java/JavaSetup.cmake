# Finds the JDK once for every directory that needs Java: javac for the Java
# stand-in, jni.h for the bridge, libjvm for the programs that start a VM.
# Without JAVA_HOME the JDK is the one whose javac is on the PATH (Debian has
# no default-java link unless default-jdk is installed).
find_package(Java 17 REQUIRED COMPONENTS Runtime Development)
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  file(REAL_PATH "${Java_JAVAC_EXECUTABLE}" _vosk_javac)
  cmake_path(GET _vosk_javac PARENT_PATH _vosk_java_bin)
  cmake_path(GET _vosk_java_bin PARENT_PATH _vosk_java_home)
  set(JAVA_HOME "${_vosk_java_home}" CACHE PATH "The JDK for JNI and the Java stand-in")
endif()
find_package(JNI REQUIRED COMPONENTS JVM)
