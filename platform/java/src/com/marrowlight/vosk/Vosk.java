package com.marrowlight.vosk;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.GeneralSecurityException;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.EnumSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import javax.crypto.AEADBadTagException;
import javax.crypto.Cipher;
import javax.crypto.SecretKey;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * Stand-in for the game's activity. Every static method the native library
 * calls is here with its exact signature; each records its call in
 * {@link #calls} and answers from a settable field. Setting {@link #throwIn}
 * to a method's name makes that method throw.
 *
 * <p>What the device would report later (a Facebook login, a payment, a
 * consumption) is answered on the next frame: queued, and run by
 * {@link #runFrame} at the start of {@link EngineRenderer#onDrawFrame}, on
 * the renderer's thread. Events from outside the game (push messages, close
 * and pause requests) have methods of their own that call the library at once.
 */
public final class Vosk {
    private Vosk() {}

    // Answers.
    public static float deviceBasedUIScale;
    public static float designResolutionScale;
    public static boolean useLowResUnits;
    public static String versionString;
    public static int[] launchOptions;
    public static boolean facebookInstalled;
    public static boolean twitterInstalled;
    public static boolean googlePlusSignedIn;
    public static boolean showGooglePlusLoginPrompt;
    public static boolean vungleAvailable;

    // Scripted answers of the services.
    /** Whether facebookLogin succeeds, and the session it then reports. */
    public static boolean facebookLoginSucceeds;
    public static String facebookUserId;
    public static String facebookUserName;
    public static String facebookAccessToken;
    public static String facebookExpiry;
    /** Whether a video ad shown by showVungle is reported as played back. */
    public static boolean adPlayedBack;
    /** The rating prompt's answer: "rated", "declined", or null for none. */
    public static String ratingAnswer;
    /**
     * The store's price texts by product id; products not named have no
     * price. A fresh device's store knows the sample world's billed products
     * ({@link #SAMPLE_PRICES}).
     */
    public static Map<String, String> storePrices;
    /** When not null, a purchase fails with this error text. */
    public static String purchaseError;
    /** When set, the price query never answers, as a store that cannot be reached. */
    public static boolean withholdPrices;
    /** Product ids restoreTransactions reports besides the unconsumed purchases. */
    public static List<String> restorablePurchases;

    /** The sample world's billed products with the price texts a store shows for them. */
    public static final String[][] SAMPLE_PRICES = {
        {"com.marrowlight.vosk.silver_small", "$0.99"},
        {"com.marrowlight.vosk.silver_large", "$4.99"},
        {"com.marrowlight.vosk.lodestone_small", "$1.99"},
        {"com.marrowlight.vosk.lodestone_large", "$9.99"},
        {"com.marrowlight.vosk.starter_bundle", "$2.99"},
        {"com.marrowlight.vosk.premium_banners", "$3.99"},
        {"com.marrowlight.vosk.bannerpack2", "$1.99"},
        {"com.marrowlight.vosk.bannerpack3", "$1.99"},
        {"com.marrowlight.vosk.premium_retired", "$3.99"},
    };

    // Billing state.
    private static String[] productIds;
    /** Purchases paid and not yet consumed, as {product id, transaction id}. */
    private static final List<String[]> unconsumed = new ArrayList<>();
    private static int transactions;
    /** Answers for the next frame. */
    private static final List<Runnable> nextFrame = new ArrayList<>();

    /** Calls made, oldest first, as "name(arg,arg)". */
    public static final List<String> calls = new ArrayList<>();
    /** Name of a method that throws when called; null for none. */
    public static String throwIn;

    static {
        reset();
    }

    /**
     * Back to the answers of a fresh device, an empty log and no throwing
     * method. The data folder and the key in it stay, as on a device.
     */
    public static synchronized void reset() {
        deviceBasedUIScale = 1.0f;
        designResolutionScale = 1.0f;
        useLowResUnits = true;
        versionString = "1.0.0";
        launchOptions = null;
        facebookInstalled = false;
        twitterInstalled = false;
        googlePlusSignedIn = false;
        showGooglePlusLoginPrompt = true;
        vungleAvailable = true;
        facebookLoginSucceeds = true;
        facebookUserId = "100009";
        facebookUserName = "Stand-in Player";
        facebookAccessToken = "fb-stand-in-token";
        facebookExpiry = "2030-01-01";
        adPlayedBack = true;
        ratingAnswer = null;
        storePrices = new LinkedHashMap<>();
        for (String[] product : SAMPLE_PRICES) storePrices.put(product[0], product[1]);
        purchaseError = null;
        withholdPrices = false;
        restorablePurchases = new ArrayList<>();
        productIds = new String[0];
        unconsumed.clear();
        transactions = 0;
        nextFrame.clear();
        calls.clear();
        throwIn = null;
        lastSaid = null;
        EngineActivity.reset();
    }

    public static synchronized String callLog() {
        return String.join("\n", calls);
    }

    static synchronized void enter(String name, Object... args) {
        StringBuilder line = new StringBuilder(name).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) line.append(',');
            Object a = args[i];
            line.append(a instanceof String[] ? String.join("|", (String[]) a) : String.valueOf(a));
        }
        calls.add(line.append(')').toString());
        if (name.equals(throwIn)) throw new IllegalStateException("stand-in told to throw in " + name);
    }

    private static synchronized void later(Runnable answer) {
        nextFrame.add(answer);
    }

    /** Runs the answers queued before this frame; answers they queue wait for the next one. */
    public static void runFrame() {
        List<Runnable> due;
        synchronized (Vosk.class) {
            due = new ArrayList<>(nextFrame);
            nextFrame.clear();
        }
        for (Runnable answer : due) answer.run();
    }

    /** Loads the native library; its JNI_OnLoad receives this VM. */
    public static void loadLibrary(String path) {
        System.load(path);
    }

    // Device and application.
    public static float getDeviceBasedUIScale() { enter("getDeviceBasedUIScale"); return deviceBasedUIScale; }
    public static float getDeviceBasedDesignResolutionScale() {
        enter("getDeviceBasedDesignResolutionScale");
        return designResolutionScale;
    }
    public static boolean shouldDeviceUseLowResUnits() { enter("shouldDeviceUseLowResUnits"); return useLowResUnits; }
    public static String getVersionString() { enter("getVersionString"); return versionString; }
    public static int[] getLaunchOptions() { enter("getLaunchOptions"); return launchOptions; }
    public static void toggleHDStatus() { enter("toggleHDStatus"); }

    // Social services.
    public static void facebookLogin() {
        enter("facebookLogin");
        final boolean succeeds = facebookLoginSucceeds;
        final String id = facebookUserId, name = facebookUserName, token = facebookAccessToken;
        final String expiry = facebookExpiry;
        later(() -> {
            if (succeeds) callForFacebookLoginSuccess(id, name, token, expiry);
            else callForFacebookLoginFailure();
        });
    }
    public static void facebookLogout() {
        enter("facebookLogout");
        later(Vosk::callForFacebookLogoutCompletion);
    }
    public static void facebookPostMatchMessage(String a, String b, String c, String d) {
        enter("facebookPostMatchMessage", a, b, c, d);
    }
    public static boolean isFacebookInstalled() { enter("isFacebookInstalled"); return facebookInstalled; }
    public static void openFacebookPage() { enter("openFacebookPage"); }
    public static boolean isTwitterInstalled() { enter("isTwitterInstalled"); return twitterInstalled; }
    public static void openTwitterPage() { enter("openTwitterPage"); }
    public static void googlePlusSignIn() { enter("googlePlusSignIn"); }
    public static void googlePlusSignOut() { enter("googlePlusSignOut"); }
    public static boolean isGooglePlusSignedIn() { enter("isGooglePlusSignedIn"); return googlePlusSignedIn; }
    public static boolean shouldWeShowGooglePlusLoginPrompt() {
        enter("shouldWeShowGooglePlusLoginPrompt");
        return showGooglePlusLoginPrompt;
    }
    public static void showGooglePlayAchievements() { enter("showGooglePlayAchievements"); }
    public static void reportGooglePlayAchievement(String id) { enter("reportGooglePlayAchievement", id); }
    public static void reportGooglePlayIncrementalAchievement(String id, int steps) {
        enter("reportGooglePlayIncrementalAchievement", id, steps);
    }

    // Store pages, rating, ads, analytics.
    public static void openThornvaleQXAinPlayStore() { enter("openThornvaleQXAinPlayStore"); }
    public static void openVorksInPlayStore() { enter("openVorksInPlayStore"); }
    public static void showRatingAlert() {
        enter("showRatingAlert");
        final String answer = ratingAnswer;
        final String version = versionString;
        if (answer != null) later(() -> googleRatingCompletionNotification(answer.equals("rated"), version));
    }
    public static void initializeVungle() { enter("initializeVungle"); }
    public static boolean vungleAvailable(boolean flag) { enter("vungleAvailable", flag); return vungleAvailable; }
    public static void showVungle(boolean flag) {
        enter("showVungle", flag);
        final boolean playedBack = adPlayedBack;
        later(() -> vungleAdCompletionNotification(playedBack));
    }
    public static void sendFlurryEvent(String event) { enter("sendFlurryEvent", event); }

    // Credential cipher: AES-GCM under a random key made on first use and
    // kept in the data folder, in a file only its owner may read (a device
    // keeps such a key in the platform's key store). Each value gets a fresh
    // nonce. A value of any other form, or sealed under another key, reads
    // as empty, so the login screen asks again.
    private static final String CIPHER_PREFIX = "g1:";
    private static final String KEY_FILE = "credential-key";
    private static final int KEY_BYTES = 32;
    private static final int NONCE_BYTES = 12;
    private static final int TAG_BITS = 128;
    private static final byte[] AAD = "vosk stored credential g1".getBytes(StandardCharsets.UTF_8);
    private static final Set<PosixFilePermission> OWNER_ONLY =
        EnumSet.of(PosixFilePermission.OWNER_READ, PosixFilePermission.OWNER_WRITE);
    private static final SecureRandom random = new SecureRandom();
    private static Path dataFolder;
    private static String lastSaid;

    /** The folder the key lives in; the host names it before loading the library. */
    public static synchronized void setDataFolder(String path) {
        dataFolder = path == null || path.isEmpty() ? null : Paths.get(path);
    }

    // Once while it holds: the session key is read for every request.
    private static void say(String line) {
        if (line.equals(lastSaid)) return;
        lastSaid = line;
        System.err.println("Vosk stand-in: " + line);
    }

    /** The key, made when missing and make is set; null when there is none to use. */
    private static SecretKey credentialKey(boolean make) {
        if (dataFolder == null) {
            say("no data folder was named, so credentials are neither stored nor read");
            return null;
        }
        Path file = dataFolder.resolve(KEY_FILE);
        try {
            long size = Files.size(file);
            if (size == KEY_BYTES) {
                byte[] bytes = Files.readAllBytes(file);
                if (!OWNER_ONLY.containsAll(Files.getPosixFilePermissions(file))) {
                    say("the credential key " + file + " was readable by others; it is now its owner's alone");
                    Files.setPosixFilePermissions(file, OWNER_ONLY);
                }
                SecretKey key = new SecretKeySpec(bytes, "AES");
                Arrays.fill(bytes, (byte) 0);
                return key;
            }
            // We write the key whole and rename it in place, so this was never ours.
            say("the credential key " + file + " holds " + size + " bytes, not a key"
                + (make ? "; a new key replaces it" : ""));
            if (!make) return null;
        } catch (NoSuchFileException e) {
            if (!make) return null;
        } catch (IOException | UnsupportedOperationException e) {
            say("the credential key " + file + " cannot be read: " + e.getClass().getSimpleName());
            return null;
        }
        byte[] fresh = new byte[KEY_BYTES];
        random.nextBytes(fresh);
        Path temporary = null;
        try {
            Files.createDirectories(dataFolder);
            temporary =
                Files.createTempFile(dataFolder, KEY_FILE, ".tmp", PosixFilePermissions.asFileAttribute(OWNER_ONLY));
            Files.write(temporary, fresh);
            Files.move(temporary, file, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            temporary = null;
            return new SecretKeySpec(fresh, "AES");
        } catch (IOException | UnsupportedOperationException e) {
            say("the credential key " + file + " cannot be made: " + e.getClass().getSimpleName());
            return null;
        } finally {
            Arrays.fill(fresh, (byte) 0);
            if (temporary != null) {
                try {
                    Files.deleteIfExists(temporary);
                } catch (IOException ignored) {
                    // Only a half-made key file of no use is left.
                }
            }
        }
    }

    // The call log says that a secret passed, never what it was.
    private static String hidden(String value) {
        return value == null ? "null" : "hidden";
    }

    public static synchronized String encryptString(String plain) {
        enter("encryptString", hidden(plain));
        if (plain == null || plain.isEmpty()) return "";
        SecretKey key = credentialKey(true);
        if (key == null) return "";
        byte[] nonce = new byte[NONCE_BYTES];
        random.nextBytes(nonce);
        try {
            Cipher cipher = Cipher.getInstance("AES/GCM/NoPadding");
            cipher.init(Cipher.ENCRYPT_MODE, key, new GCMParameterSpec(TAG_BITS, nonce));
            cipher.updateAAD(AAD);
            byte[] sealed = cipher.doFinal(plain.getBytes(StandardCharsets.UTF_8));
            byte[] out = Arrays.copyOf(nonce, NONCE_BYTES + sealed.length);
            System.arraycopy(sealed, 0, out, NONCE_BYTES, sealed.length);
            return CIPHER_PREFIX + Base64.getEncoder().encodeToString(out);
        } catch (GeneralSecurityException e) {
            say("a credential cannot be enciphered: " + e.getClass().getSimpleName());
            return "";
        }
    }

    public static synchronized String decryptString(String stored) {
        enter("decryptString", hidden(stored));
        if (stored == null || stored.isEmpty()) return "";
        if (!stored.startsWith(CIPHER_PREFIX)) return refused("is not of this cipher's form");
        byte[] all;
        try {
            all = Base64.getDecoder().decode(stored.substring(CIPHER_PREFIX.length()));
        } catch (IllegalArgumentException e) {
            return refused("is not base64");
        }
        if (all.length < NONCE_BYTES + TAG_BITS / 8) return refused("is too short");
        SecretKey key = credentialKey(false);
        if (key == null) return refused("has no key to read it with");
        try {
            Cipher cipher = Cipher.getInstance("AES/GCM/NoPadding");
            cipher.init(Cipher.DECRYPT_MODE, key, new GCMParameterSpec(TAG_BITS, all, 0, NONCE_BYTES));
            cipher.updateAAD(AAD);
            return new String(cipher.doFinal(all, NONCE_BYTES, all.length - NONCE_BYTES), StandardCharsets.UTF_8);
        } catch (AEADBadTagException e) {
            return refused("was sealed under another key or changed");
        } catch (GeneralSecurityException e) {
            return refused("cannot be deciphered (" + e.getClass().getSimpleName() + ")");
        }
    }

    private static String refused(String why) {
        say("a stored credential " + why + "; it reads as empty");
        return "";
    }

    // In-app billing. Every query ends with a callback, also when it finds
    // nothing: the library's busy layer waits for it.
    public static void initProductInfoWithID(String[] ids, String[] types) {
        enter("initProductInfoWithID", ids, types);
        productIds = ids == null ? new String[0] : ids.clone();
    }
    public static void startInitialQueryOfIAP() {
        enter("startInitialQueryOfIAP");
        if (withholdPrices) return;
        List<String[]> pairs = new ArrayList<>();
        for (String id : productIds) {
            String price = storePrices.get(id);
            if (price != null) pairs.add(new String[] {id, price});
        }
        final String[][] prices = pairs.toArray(new String[0][]);
        later(() -> initIAPPricesFromJava(prices));
    }
    public static void buyProductIdentifier(String id) {
        enter("buyProductIdentifier", id);
        final String error = purchaseError;
        if (error != null) {
            later(() -> transactionFailedWithErrorFromJava(error));
            return;
        }
        reportPurchase(id);
    }
    /**
     * A purchase paid with a fresh transaction id and reported on the next
     * frame; tests call it for a report the game did not prompt (a purchase
     * the platform finished late).
     */
    public static void reportPurchase(String id) {
        final String[] purchase;
        synchronized (Vosk.class) {
            purchase = new String[] {id, "GPA." + (++transactions)};
            unconsumed.add(purchase);
        }
        later(() -> verifyPurchaseFromJava(purchase[0], purchase[1]));
    }
    public static void addPurchaseToConsumeList(String id) {
        enter("addPurchaseToConsumeList", id);
        synchronized (Vosk.class) {
            for (int i = 0; i < unconsumed.size(); i++) {
                if (unconsumed.get(i)[0].equals(id)) {
                    unconsumed.remove(i);
                    break;
                }
            }
        }
        later(Vosk::consumptionCompletedFromJava);
    }
    public static void queryUnmanagedPurchases() {
        enter("queryUnmanagedPurchases");
        reportUnconsumed();
    }
    public static void queryAllPurchases() {
        enter("queryAllPurchases");
        // The scripted earlier purchases, then the unmanaged ones.
        List<String> scripted;
        synchronized (Vosk.class) {
            scripted = new ArrayList<>(restorablePurchases);
        }
        for (String id : scripted) {
            final String transaction;
            synchronized (Vosk.class) {
                transaction = "GPA.restored." + (++transactions);
            }
            later(() -> verifyPurchaseFromJava(id, transaction));
        }
        if (scripted.isEmpty()) reportUnconsumed();
        else reportUnconsumedIfAny();
    }
    private static void reportUnconsumedIfAny() {
        List<String[]> found;
        synchronized (Vosk.class) {
            found = new ArrayList<>(unconsumed);
        }
        for (String[] p : found) later(() -> verifyPurchaseFromJava(p[0], p[1]));
    }
    private static void reportUnconsumed() {
        List<String[]> found;
        synchronized (Vosk.class) {
            found = new ArrayList<>(unconsumed);
        }
        if (found.isEmpty()) {
            later(Vosk::consumptionCompletedFromJava);
            return;
        }
        for (String[] p : found) later(() -> verifyPurchaseFromJava(p[0], p[1]));
    }
    public static synchronized void setStorePrice(String productId, String price) { storePrices.put(productId, price); }

    /** Purchases paid and not consumed, as "id:transaction" lines. */
    public static synchronized String unconsumedPurchases() {
        List<String> lines = new ArrayList<>();
        for (String[] p : unconsumed) lines.add(p[0] + ":" + p[1]);
        return String.join("\n", lines);
    }

    // Events from outside the game, reported to the library at once.
    public static void pushRegistered(String registrationId) { setRegistrationID(registrationId); }
    public static void pushChat(int matchId) { youGotChatNotification(matchId); }
    public static void pushChallenge(boolean playSound) { youGotChallengedNotification(playSound); }
    public static void pushYourTurn(boolean playSound) { yourTurnNotification(playSound); }
    public static void closeRequested() { closeApp(); }
    public static void pauseRequested() { pauseCCDir(); }

    // Callbacks into the native library. Flags are Java booleans.
    public static native void callForFacebookLoginSuccess(String userId, String userName, String accessToken,
                                                          String expiry);
    public static native void callForFacebookLoginFailure();
    public static native void callForFacebookLogoutCompletion();
    public static native void setRegistrationID(String registrationId);
    public static native void youGotChatNotification(int matchId);
    public static native void youGotChallengedNotification(boolean playSound);
    public static native void yourTurnNotification(boolean playSound);
    public static native void vungleAdCompletionNotification(boolean playedBack);
    public static native void closeApp();
    public static native void pauseCCDir();
    public static native void googleRatingCompletionNotification(boolean rated, String version);
    public static native void initIAPPricesFromJava(String[][] prices);
    public static native void verifyPurchaseFromJava(String productId, String transactionId);
    public static native void transactionFailedWithErrorFromJava(String error);
    public static native void consumptionCompletedFromJava();
}
