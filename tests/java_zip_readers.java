// Reads a ZIP archive with Java's two readers, independently of the code that wrote it: ZipFile finds the
// entries through the central directory, ZipInputStream through the local headers and checks each entry's
// CRC-32 and sizes as it reaches the entry's end. Either failing ends the program with exit code 1 and its
// message; otherwise it prints how many entries each read.
//
// usage: java java_zip_readers.java ARCHIVE
import java.io.BufferedInputStream;
import java.io.FileInputStream;
import java.io.InputStream;
import java.util.Enumeration;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipInputStream;

public class ZipReaders {
    public static void main(String[] arguments) {
        try {
            int central = 0;
            try (ZipFile zip = new ZipFile(arguments[0])) {
                for (Enumeration<? extends ZipEntry> entries = zip.entries(); entries.hasMoreElements();) {
                    try (InputStream data = zip.getInputStream(entries.nextElement())) {
                        data.readAllBytes();
                    }
                    ++central;
                }
            }
            int streamed = 0;
            try (ZipInputStream zip = new ZipInputStream(new BufferedInputStream(new FileInputStream(arguments[0])))) {
                while (zip.getNextEntry() != null) {
                    zip.readAllBytes();
                    ++streamed;
                }
            }
            System.out.println("ZipFile " + central + " ZipInputStream " + streamed);
        } catch (Exception failure) {
            System.out.println(arguments[0] + ": " + failure);
            System.exit(1);
        }
    }
}
