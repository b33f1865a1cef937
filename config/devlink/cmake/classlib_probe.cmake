# Whether the class library has its window classes yet (it grows in steps):
# sets QX_CLASSLIB_WINDOWS.
set(QX_CLASSLIB_WINDOWS OFF)
file(GLOB _qx_classlib_headers ${QX_ROOT}/platform/classlib/include/classlib/*.h)
foreach(_h IN LISTS _qx_classlib_headers)
    file(STRINGS ${_h} _hit REGEX "class CDialog[ :]")
    if(_hit)
        set(QX_CLASSLIB_WINDOWS ON)
    endif()
endforeach()
# ...and whether the code of ours that needs them is there yet.
if(NOT EXISTS ${QX_ROOT}/config/devlink/src/dispatch_members.cpp)
    set(QX_CLASSLIB_WINDOWS OFF)
endif()
