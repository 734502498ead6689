# Ghostscript's Windows platform for its autoconf build, cross-compiled with
# mingw-w64: the modules and the console program of Ghostscript's own
# Windows build (base/winlib.mak, base/winplat.mak, psi/winint.mak, which
# are written for nmake) as GNU make rules. scripts/build-windows-ghostscript.sh
# reads it after the configured Makefile (make -f Makefile -f this) and sets
# GSPLATFORM=mswin32_, SYNC=winsync and the extra devices on the command line.

GLCCWIN=$(GLCC)
PSCCWIN=$(PSCC)
CC_WX=$(CC)
CCWINFLAGS=
XPSPRINT=0
gp_mswin_h=$(GLSRC)gp_mswin.h

# gp_ntfs and gp_win32 (winplat.dev), and Windows threads (winsync.dev).
include $(GLSRCDIR)/winplat.mak

# The platform: file names, files, scratch files and the environment
# (with the registry's GS_LIB) as Windows has them, UTF-8 names through
# the wide calls, ";" between the folders of a list.
mswin32__=$(GLOBJ)gp_mswin.$(OBJ) $(GLOBJ)gp_wgetv.$(OBJ) $(GLOBJ)gp_wpapr.$(OBJ) \
 $(GLOBJ)gp_stdia.$(OBJ) $(GLOBJ)gp_wutf8.$(OBJ) $(GLOBJ)gp_winfs.$(OBJ)
mswin32_inc=$(GLD)nosync.dev $(GLD)winplat.dev

$(GLGEN)mswin32_.dev: $(mswin32__) $(ECHOGS_XE) $(mswin32_inc)
	$(SETMOD) $(GLGEN)mswin32_ $(mswin32__)
	$(ADDMOD) $(GLGEN)mswin32_ -include $(mswin32_inc)

$(GLOBJ)gp_mswin.$(OBJ): $(GLSRC)gp_mswin.c $(AK) $(gp_mswin_h) $(ctype__h) $(dos__h) \
 $(malloc__h) $(memory__h) $(pipe__h) $(stdio__h) $(string__h) $(windows__h) $(gx_h) $(gp_h) \
 $(gpcheck_h) $(gpmisc_h) $(gserrors_h) $(gsexit_h)
	$(GLCCWIN) $(GLO_)gp_mswin.$(OBJ) $(C_) $(GLSRC)gp_mswin.c

$(GLOBJ)gp_winfs.$(OBJ): $(GLSRC)gp_winfs.c $(AK) $(gp_mswin_h) $(memory__h) $(stdio__h) \
 $(windows__h) $(gp_h) $(gserrors_h)
	$(GLCCWIN) $(GLO_)gp_winfs.$(OBJ) $(C_) $(GLSRC)gp_winfs.c

$(GLOBJ)gp_wutf8.$(OBJ): $(GLSRC)gp_wutf8.c $(AK) $(windows__h)
	$(GLCCWIN) $(GLO_)gp_wutf8.$(OBJ) $(C_) $(GLSRC)gp_wutf8.c

$(GLOBJ)gp_wgetv.$(OBJ): $(GLSRC)gp_wgetv.c $(AK) $(gscdefs_h)
	$(GLCCWIN) $(GLO_)gp_wgetv.$(OBJ) $(C_) $(GLSRC)gp_wgetv.c

$(GLOBJ)gp_wpapr.$(OBJ): $(GLSRC)gp_wpapr.c $(AK) $(gp_h)
	$(GLCCWIN) $(GLO_)gp_wpapr.$(OBJ) $(C_) $(GLSRC)gp_wpapr.c

# The %handle% device: a file the parent opened, by its handle's value.
$(GLD)mshandle.dev: $(ECHOGS_XE) $(GLOBJ)gp_mshdl.$(OBJ)
	$(SETMOD) $(GLD)mshandle $(GLOBJ)gp_mshdl.$(OBJ)
	$(ADDMOD) $(GLD)mshandle -iodev handle

$(GLOBJ)gp_mshdl.$(OBJ): $(GLSRC)gp_mshdl.c $(AK) $(ctype__h) $(errno__h) $(stdio__h) \
 $(string__h) $(gsmemory_h) $(gstypes_h) $(gxiodev_h) $(gserrors_h)
	$(GLCC) $(GLO_)gp_mshdl.$(OBJ) $(C_) $(GLSRC)gp_mshdl.c

# The %printer% device.
$(GLD)msprinter.dev: $(ECHOGS_XE) $(GLOBJ)gp_msprn.$(OBJ)
	$(SETMOD) $(GLD)msprinter $(GLOBJ)gp_msprn.$(OBJ)
	$(ADDMOD) $(GLD)msprinter -iodev printer

$(GLOBJ)gp_msprn.$(OBJ): $(GLSRC)gp_msprn.c $(AK) $(ctype__h) $(errno__h) $(stdio__h) \
 $(string__h) $(gsmemory_h) $(gstypes_h) $(gxiodev_h)
	$(GLCCWIN) $(GLO_)gp_msprn.$(OBJ) $(C_) $(GLSRC)gp_msprn.c

# Interrupts through the caller's poll function (CHECK_INTERRUPTS).
$(GLD)mspoll.dev: $(ECHOGS_XE) $(GLOBJ)gp_mspol.$(OBJ)
	$(SETMOD) $(GLD)mspoll $(GLOBJ)gp_mspol.$(OBJ)

$(GLOBJ)gp_mspol.$(OBJ): $(GLSRC)gp_mspol.c $(AK) $(gx_h) $(gp_h) $(gpcheck_h)
	$(GLCCWIN) $(GLO_)gp_mspol.$(OBJ) $(C_) $(GLSRC)gp_mspol.c

# .locale_to_utf8 from the code page.
$(PSD)winutf8.dev: $(ECHOGS_XE) $(PSOBJ)zwinutf8.$(OBJ)
	$(SETMOD) $(PSD)winutf8 $(PSOBJ)zwinutf8.$(OBJ)
	$(ADDMOD) $(PSD)winutf8 -oper zwinutf8

$(PSOBJ)zwinutf8.$(OBJ): $(PSSRC)zwinutf8.c $(OP) $(ghost_h) $(oper_h) $(iutil_h) $(store_h) \
 $(windows__h)
	$(PSCCWIN) $(PSO_)zwinutf8.$(OBJ) $(C_) $(PSSRC)zwinutf8.c

# gswin32c.exe as the Windows build links it without its DLL (MAKEDLL=0):
# dwmainc.c's wmain takes the arguments as UTF-16 and hands them on as UTF-8,
# dwnodll.c calls the interpreter directly, dwimg.c is the display window.
dwdll_h=$(PSSRC)dwdll.h $(iapi_h) $(windows__h)
dwimg_h=$(PSSRC)dwimg.h $(windows__h)
DW_CONSOLE_OBJS=$(PSOBJ)dwmainc.$(OBJ) $(PSOBJ)dwnodllc.$(OBJ) $(PSOBJ)dwimg.$(OBJ) \
 $(PSOBJ)dwreg.$(OBJ)

$(PSOBJ)dwmainc.$(OBJ): $(PSSRC)dwmainc.c $(AK) $(windows__h) $(fcntl__h) $(unistd__h) \
 $(iapi_h) $(gdevdsp_h) $(dwdll_h) $(dwimg_h)
	$(PSCCWIN) $(PSO_)dwmainc.$(OBJ) $(C_) $(PSSRC)dwmainc.c

$(PSOBJ)dwnodllc.$(OBJ): $(PSSRC)dwnodll.c $(AK) $(dwdll_h) $(iapi_h)
	$(PSCCWIN) $(PSO_)dwnodllc.$(OBJ) $(C_) $(PSSRC)dwnodll.c

$(PSOBJ)dwimg.$(OBJ): $(PSSRC)dwimg.c $(AK) $(dwdll_h) $(dwimg_h) $(gdevdsp_h) $(stdio__h) \
 $(gscdefs_h)
	$(PSCCWIN) $(PSO_)dwimg.$(OBJ) $(C_) $(PSSRC)dwimg.c

$(PSOBJ)dwreg.$(OBJ): $(PSSRC)dwreg.c $(AK) $(gscdefs_h)
	$(PSCCWIN) $(PSO_)dwreg.$(OBJ) $(C_) $(PSSRC)dwreg.c

# The program's own objects in place of psi/gs.c's main.
GS_DOT_O=$(DW_CONSOLE_OBJS)
$(GS_XE): $(DW_CONSOLE_OBJS)

# The list of feature devices waits for the ones given on the command line,
# which Ghostscript's own rule leaves out of its prerequisites: in a
# parallel build the configuration was otherwise read before msprinter.dev
# or mshandle.dev was written ("Can't read ./obj/msprinter.dev").
$(GLGENDIR)$(D)fdevs.tr: $(FEATURE_DEVS_EXTRA)
